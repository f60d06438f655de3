// A process saving the profile through the SQLite store is killed (SIGKILL) at random moments,
// again and again: reopened, the store passes SQLite's integrity check and holds one complete
// version of the profile, never a mix, and never one older than the last save that answered.
// SB_KILL_COUNT sets the number of kills (default 300).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "hardening/ProfileVersion.h"
#include "services/SqliteCloud.h"
#include "support/Await.h"
#include "support/TempDir.h"

namespace {

int KillCount() {
  const char* env = std::getenv("SB_KILL_COUNT");
  return env ? std::atoi(env) : 300;
}

std::string IntegrityCheck(const std::string& file) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

// The saver, running until killed; its stdout is `out`.
pid_t StartSaver(const std::string& dir, const std::string& id, int64_t first, int& out) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    const std::string from = std::to_string(first);
    execl(SB_KILL_SAVER, SB_KILL_SAVER, dir.c_str(), id.c_str(), from.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  out = fds[0];
  return pid;
}

// The last whole version number the saver reported on `fd` (or `last` when none).
int64_t LastReported(int fd, int64_t last) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  const size_t end = text.rfind('\n');
  if (end == std::string::npos) return last;
  const size_t begin = text.rfind('\n', end - 1);
  return std::stoll(text.substr(begin == std::string::npos ? 0 : begin + 1, end));
}

eng::Result<eng::CloudObject> Read(const std::string& dir, const std::string& id) {
  eng::Log log;
  log.SetEcho(false);
  services::SqliteCloud store(dir, log);
  auto fetched = store.FetchObject("PlayerData", id);
  store.WaitIdle();
  return Answer(fetched);
}

}  // namespace

TEST(KillDuringSave, TheProfileIsAlwaysOneCompleteVersion) {
  TempDir dir;
  std::string id;
  {
    eng::Log log;
    log.SetEcho(false);
    services::SqliteCloud store(dir.str(), log);
    eng::CloudObject first = ProfileVersion::Make(0);
    auto saved = store.SaveObject(first);
    store.WaitIdle();
    ASSERT_TRUE(Answer(saved).ok());
    id = Answer(saved).value();
  }
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int> delayUs(0, 25000);
  int64_t acknowledged = 0;  // the newest version whose save answered
  int64_t next = 1;
  int kills = 0, advanced = 0, inLoopKills = 0;
  const int count = KillCount();
  for (int k = 0; k < count; ++k) {
    int out = -1;
    const pid_t pid = StartSaver(dir.str(), id, next, out);
    ASSERT_GT(pid, 0);
    // Three kills in four land inside the save loop (after its first answered save, which
    // also keeps slow builds honest); the others anywhere, start-up included.
    std::string first;
    const bool inLoop = k % 4 != 0;
    for (char c = 0; inLoop && c != '\n' && read(out, &c, 1) == 1;) first += c;
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saver ended on its own, status " << status;
    ++kills;
    int64_t reported = LastReported(out, acknowledged);
    if (inLoop) {
      ASSERT_FALSE(first.empty()) << "the saver never answered a save";
      reported = std::max<int64_t>(reported, std::stoll(first));
      ++inLoopKills;
    }
    close(out);

    ASSERT_EQ(IntegrityCheck((dir.path / "cloud.db").string()), "ok") << "after kill " << k;
    auto stored = Read(dir.str(), id);
    ASSERT_TRUE(stored.ok()) << stored.error().message;
    const std::optional<int64_t> version = ProfileVersion::Of(stored.value());
    ASSERT_TRUE(version.has_value()) << "a mixed or damaged profile after kill " << k;
    EXPECT_GE(*version, reported) << "an answered save was lost";
    EXPECT_GE(*version, acknowledged) << "the profile went backwards";
    EXPECT_LT(*version, next + 1000000);
    if (*version > acknowledged) ++advanced;
    acknowledged = *version;
    next = *version + 1;
  }
  EXPECT_EQ(kills, count);
  // Every kill inside the loop came after an answered save, which must be there.
  EXPECT_GE(advanced, inLoopKills);
  std::printf("[kill test] %d kills, %d advanced the profile, last version %lld\n", kills, advanced,
              static_cast<long long>(acknowledged));
}
