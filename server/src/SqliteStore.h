#pragma once
// Single-machine storage: users, sessions, objects, request answers and the daily boards in
// one SQLite file (WAL mode). Every write goes to one writer thread, which commits the writes
// waiting for it in one transaction (each in a savepoint of its own, so one that fails leaves
// the others) and answers them after the commit; reads run on reader connections beside it and
// see the last commit. So two requests never see each other half-done, and a large save costs
// the others one batch, not a wait per write.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Board.h"
#include "RateLimiter.h"
#include "Store.h"

namespace sqlite {
class SqliteDb;
}

namespace sbs {

class SqliteStore : public Store, public Board {
 public:
  // Throws StoreError when it cannot open; `readers` connections serve the reads.
  explicit SqliteStore(const std::string& path, int readers = 4);
  ~SqliteStore() override;

  LoginOutcome Login(const std::string& app, const std::string& unionId,
                     const std::string& displayName, const std::string& accountHash, int64_t nowMs,
                     bool mayCreate, UserRecord& out) override;
  void CreateSession(const std::string& tokenHash, const SessionRecord& s) override;
  std::optional<SessionRecord> FindSession(const std::string& tokenHash, int64_t nowMs) override;
  void DeleteSession(const std::string& tokenHash) override;
  std::optional<UserRecord> User(const std::string& app, const std::string& id) override;
  bool SaveUserKeys(const std::string& app, const std::string& id,
                    const nlohmann::json& keys) override;
  CreateOutcome CreateObject(const std::string& app, const std::string& owner,
                             const std::string& className, const std::string& id,
                             const nlohmann::json& keys, const ObjectLimits& limits, int64_t nowMs,
                             int64_t& version) override;
  std::optional<ObjectRecord> Object(const std::string& app, const std::string& className,
                                     const std::string& id) override;
  SaveOutcome SaveObject(const std::string& app, const std::string& owner,
                         const std::string& className, const std::string& id,
                         const nlohmann::json& keys, std::optional<int64_t> expected,
                         const ObjectLimits& limits, int64_t nowMs, int64_t& version) override;
  ClaimOutcome ClaimRequest(const std::string& app, const std::string& user,
                            const std::string& requestId, int64_t nowMs,
                            std::string& answer) override;
  void AnswerRequest(const std::string& app, const std::string& user, const std::string& requestId,
                     const std::string& answer) override;
  void ReleaseRequest(const std::string& app, const std::string& user,
                      const std::string& requestId) override;
  void Sweep(int64_t nowMs, int64_t requestsBeforeMs) override;

  double Post(const std::string& app, const std::string& statistic, int64_t day,
              const std::string& user, double value, bool force, int64_t postedUs,
              int64_t expiresAt, int64_t nowS) override;
  std::vector<BoardRow> Top(const std::string& app, const std::string& statistic, int64_t day,
                            int skip, int limit) override;
  std::optional<int> RankOf(const std::string& app, const std::string& statistic, int64_t day,
                            const std::string& user) override;
  bool Healthy() override;
  // The session check, the repeated request id, the rate limit and the post in one write.
  bool PostsOnce() const override { return true; }
  ScorePostResult PostOnce(const ScorePost& p) override;
  // The post is queued for the writer, which calls `then` after its batch's commit.
  bool PostsWithoutWaiting() const override { return true; }
  void PostOnceThen(const ScorePost& p, PostThen then) override;

 private:
  struct WriteJob {
    std::function<void(sqlite::SqliteDb&)> run;    // in the batch's transaction; may throw
    std::function<void(std::exception_ptr)> done;  // after the commit: null, or why it failed
  };
  struct Reader {
    std::mutex m;
    std::unique_ptr<sqlite::SqliteDb> db;
  };
  // Runs `f` on the writer thread and waits for its commit.
  template <class F>
  auto Write(const char* what, F&& f) -> decltype(f(std::declval<sqlite::SqliteDb&>()));
  // Runs `f` on a reader connection.
  template <class F>
  auto Read(const char* what, F&& f) -> decltype(f(std::declval<sqlite::SqliteDb&>()));
  ScorePostResult PostIn(sqlite::SqliteDb& db, const ScorePost& p);
  void WriterLoop();
  void CheckpointLoop();

  std::unique_ptr<sqlite::SqliteDb> writer_;  // only the writer thread uses it once started
  std::vector<std::unique_ptr<Reader>> readers_;
  std::atomic<size_t> nextReader_{0};
  std::mutex queueMutex_;
  std::condition_variable queueReady_;
  std::deque<WriteJob> queue_;
  bool stop_ = false;
  std::unique_ptr<RateLimiter> scoreLimiter_;  // score posts' token buckets (writer thread)
  std::thread writerThread_;
  std::unique_ptr<sqlite::SqliteDb> checkpointer_;  // the checkpoint thread's connection
  std::mutex checkpointMutex_;
  std::condition_variable checkpointReady_;
  bool checkpointWanted_ = false;  // a commit since the last checkpoint
  bool checkpointStop_ = false;
  std::thread checkpointThread_;
};

}  // namespace sbs
