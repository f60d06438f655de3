#pragma once
// The cloud backend on a local SQLite file (cloud.db in the data folder).
//
// Tables: objects(class, id) with object_keys(class, id, key, type, value); users(id,
// union_id, display_name) with user_keys(user, key, type, value); session (the signed-in
// user); leaderboard(statistic, version, user, value, updated). Values keep their type
// (string, int32, date, int32 list) and come back as the same alternative. Names and values
// follow the stored-value rules (values/StoredValue.h) that the server applies: a save with a
// name or value they refuse is refused whole (kCloudErrorBadRequest) and nothing of it is kept.
// A row whose value does not fit its type or those rules (the file edited or damaged, or written
// before the rules) comes back in the record's `unreadable` with its stored text, never silently
// as an absent key; a stored key whose name they refuse is logged and left out (and left in the
// file).
//
// Every call runs on the store's own worker thread, one job at a time in call order, and
// answers through its Async; the caller's thread never waits. So saves of one object apply in
// the order they were started (in this process; two processes on one file are kept consistent
// by SQLite's locking, each save being one transaction, but their relative order is whichever
// commits last). Object ids are 128-bit random hex texts. Each object keeps a version (its
// "updated" stamp, moved on by every save): a save of an object that another store on the file
// saved since this one last read or saved it answers kCloudErrorConflict and changes nothing,
// so the caller reads it again and joins its keys; an object this store never read is saved
// as asked. (WaitIdle runs the calls the worker has not taken yet on the waiting thread, still
// one at a time and in call order.)
//
// Leaderboards: every statistic is ranked descending; an unforced update keeps the user's
// better value; each local calendar day is a new version (its day number), version -1 meaning
// today's.
//
// A damaged store file (not a database, cut short, failing SQLite's check, a folder in its
// place, or found corrupt later) makes every call fail with kCloudErrorDamaged, its message
// the file's path; the file is never opened for writing again. A missing file is made whole
// under another name and then put in place, so an existing file is always one the store
// finished. A write that fails for want of space or permission answers kCloudErrorDiskFull or
// kCloudErrorReadOnly; such failures, like a busy file, are tried again on the next call. A
// store on a read-only disk is read as it is, so play goes on while its saves fail.

#include <functional>
#include <memory>
#include <string>

#include "platform/cloud.h"
#include "platform/engine.h"

namespace services {

class Worker;

class SqliteCloud : public eng::Cloud {
 public:
  // `today` gives the local calendar day number; it is called on the caller's thread.
  // `log` must outlive the store.
  // `syncToDisk` false: a folder thrown away afterwards: writes are not waited for on the disk,
  // and the store keeps the file locked to itself while it is open (another process finds it
  // busy).
  SqliteCloud(const std::string& dataDir, eng::Log& log, std::function<int64_t()> today = {},
              bool syncToDisk = true);
  ~SqliteCloud() override;  // runs the calls already made, then joins the worker

  void Initialize(const eng::CloudCredentials& c) override;
  eng::Async<eng::Result<eng::CloudUser>> CurrentUser() override;
  eng::Async<eng::Result<eng::CloudUser>> LoginWithAccount(const std::string& unionId,
                                                           const std::string& displayName) override;
  eng::Async<eng::Status> SaveUser(eng::CloudUser& user) override;
  eng::Async<eng::Status> LogOut() override;
  eng::Async<eng::Result<std::string>> SaveObject(eng::CloudObject& obj) override;
  eng::Async<eng::Result<eng::CloudObject>> FetchObject(const std::string& className,
                                                        const std::string& id) override;
  eng::Async<eng::Status> UpdateStatistic(const eng::CloudUser& user, const std::string& statistic,
                                          double value, bool force) override;
  eng::Async<eng::Result<std::vector<eng::LeaderboardRow>>> GetResults(
      const std::string& statistic, int version, int skip, int limit,
      const std::vector<std::string>& includeUserKeys) override;
  // Rows centred on the user's own row (limit 1: just that row), moved by `skip`.
  eng::Async<eng::Result<std::vector<eng::LeaderboardRow>>> GetResultsAroundUser(
      const std::string& statistic, const eng::CloudUser& user, int version, int skip,
      int limit) override;

  // Called where the call runs once a LogOut has ended the session, before its answer is
  // handed back (the composition signs the platform account out with it: ending the session
  // ends both; a failed log-out ends neither).
  void SetLogOutHook(std::function<void()> hook) { onLogOut_ = std::move(hook); }

  // Blocks until every call made so far has been answered, running the calls the worker has
  // not taken yet itself (tests, the headless frame loop, shutdown).
  void WaitIdle();
  const std::string& Path() const { return path_; }

 private:
  struct Store;  // the worker's side: the connection and the queries
  // Runs `job` on the worker; its answer (or the store error) completes the Async.
  template <class T>
  eng::Async<T> Run(const char* what, std::function<T(Store&)> job);
  int64_t VersionFor(int version) const;

  std::string path_;
  eng::Log& log_;
  std::function<int64_t()> today_;
  std::function<void()> onLogOut_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Worker> worker_;  // destroyed first: its queued jobs still use store_
};

}  // namespace services
