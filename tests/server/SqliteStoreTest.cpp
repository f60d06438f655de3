// The SQLite store's one writer thread: writes from many threads at once all land, each seen
// by the next read; a write that fails leaves the other writes of its batch standing; saves of
// one object from many threads merge into its latest keys; commits reach the file itself
// without the writer copying them there.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "SqliteStore.h"
#include "sqlite/SqliteDb.h"
#include "support/TempDir.h"

namespace sbtest {
namespace {

using nlohmann::json;

json Seq(int v) {
  return {{"Seq", {{"type", "int32"}, {"value", v}}}};
}

TEST(SqliteStoreTest, ConcurrentWritesLandAndAFailedOneLeavesTheOthers) {
  TempDir dir;
  std::string path = (dir.path / "server.db").string();
  const sbs::ObjectLimits limits{100, 1 << 20, 1000};
  constexpr int kPlayers = 16, kSaves = 40;
  const std::string broken(32, 'b');
  auto idOf = [](int p) {
    std::string id = std::to_string(p);
    return std::string(32 - id.size(), '0') + id;
  };
  {
    sbs::SqliteStore store(path, 2);
    int64_t version = 0;
    for (int p = 0; p < kPlayers; ++p)
      ASSERT_EQ(store.CreateObject("app", "p" + std::to_string(p), "PlayerData", idOf(p), Seq(0),
                                   limits, 0, version),
                sbs::CreateOutcome::kCreated);
    ASSERT_EQ(store.CreateObject("app", "x", "PlayerData", broken, Seq(0), limits, 0, version),
              sbs::CreateOutcome::kCreated);
    {  // a stored key set that no longer reads as JSON: every save of it fails in the store
      sqlite::SqliteDb side(path, 5000, false);
      side.Exec("UPDATE objects SET keys = 'not json' WHERE id = '" + broken + "'");
    }
    std::atomic<int> brokenFailures{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPlayers; ++p)
      threads.emplace_back([&, p] {
        std::string owner = "p" + std::to_string(p);
        for (int i = 1; i <= kSaves; ++i) {
          int64_t v = 0;
          // Each save expects the version the last one answered: a save answered before its
          // commit, or lost with a failed neighbour, shows here as a conflict.
          EXPECT_EQ(store.SaveObject("app", owner, "PlayerData", idOf(p), Seq(i), i, limits, i, v),
                    sbs::SaveOutcome::kSaved);
          EXPECT_EQ(v, i + 1);
          auto read = store.Object("app", "PlayerData", idOf(p));
          ASSERT_TRUE(read);
          EXPECT_EQ(read->version, i + 1);
          try {
            store.SaveObject("app", "x", "PlayerData", broken, Seq(i), std::nullopt, limits, i, v);
          } catch (const sbs::StoreError&) {
            ++brokenFailures;
          }
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(brokenFailures, kPlayers * kSaves);
  }
  sbs::SqliteStore reopened(path, 1);  // every answered write was committed
  for (int p = 0; p < kPlayers; ++p) {
    auto o = reopened.Object("app", "PlayerData", idOf(p));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->version, kSaves + 1);
    EXPECT_EQ(o->keys, Seq(kSaves));
  }
}

struct StoreDir : TempDir {
  std::string Db() const { return (path / "server.db").string(); }
};

TEST(SqliteStoreTest, SavesOfOneObjectFromManyThreadsKeepEveryKey) {
  StoreDir dir;
  sbs::SqliteStore store(dir.Db(), 3);
  const sbs::ObjectLimits limits{100, 1 << 20, 1000};
  const std::string id(32, 'a');
  int64_t version = 0;
  ASSERT_EQ(store.CreateObject("app", "p", "PlayerData", id, json::object(), limits, 0, version),
            sbs::CreateOutcome::kCreated);
  constexpr int kThreads = 12, kSaves = 30;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 1; i <= kSaves; ++i) {
        json keys{{"K" + std::to_string(t), {{"type", "int32"}, {"value", i}}}};
        int64_t v = 0;
        EXPECT_EQ(store.SaveObject("app", "p", "PlayerData", id, keys, std::nullopt, limits, i, v),
                  sbs::SaveOutcome::kSaved);
      }
    });
  for (auto& t : threads) t.join();
  auto o = store.Object("app", "PlayerData", id);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->version, 1 + kThreads * kSaves);
  ASSERT_EQ(o->keys.size(), size_t{kThreads}) << o->keys.dump();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(o->keys["K" + std::to_string(t)]["value"], kSaves) << o->keys.dump();
}

TEST(SqliteStoreTest, CommitsReachTheDatabaseFileItself) {
  StoreDir dir;
  sbs::SqliteStore store(dir.Db(), 1);
  const sbs::ObjectLimits limits{100, 1 << 20, 1000};
  const std::string id(32, 'c');
  int64_t version = 0;
  ASSERT_EQ(store.CreateObject("app", "p", "PlayerData", id, Seq(0), limits, 0, version),
            sbs::CreateOutcome::kCreated);
  for (int i = 1; i <= 50; ++i)
    ASSERT_EQ(
        store.SaveObject("app", "p", "PlayerData", id, Seq(i), std::nullopt, limits, i, version),
        sbs::SaveOutcome::kSaved);
  // A frozen connection reads the file alone, never the write-ahead log: it sees the last save
  // once a checkpoint has copied it there.
  int64_t inFile = 0;
  for (int wait = 0; wait < 200 && inFile != 51; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    try {
      sqlite::SqliteDb frozen(dir.Db(), 1000, sqlite::SqliteDb::Mode::Frozen);
      auto& st = frozen.Prepare("SELECT version FROM objects WHERE id = '" + id + "'");
      inFile = st.Step() ? st.Int(0) : 0;
      st.Reset();
    } catch (const std::exception&) {  // not even the tables are in the file yet
    }
  }
  EXPECT_EQ(inFile, 51);
}

}  // namespace
}  // namespace sbtest
