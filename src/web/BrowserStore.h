#pragma once
// The cloud backend of a page opened without a game server: the same rules as the desktop's
// local store (SqliteCloud) on one snapshot that the page keeps in the browser's IndexedDB.
//
// Objects of named classes with typed keys and a version each (moved on by every save), users
// with their keys, the signed-in user, and leaderboards ranked descending (an unforced update
// keeps the better value; each local calendar day is a new version, -1 meaning today's). Names
// and values follow the stored-value rules (values/StoredValue.h): a save they refuse is refused
// whole (kCloudErrorBadRequest). A stored value that does not fit its type comes back in the
// record's `unreadable` with its stored text. After every change the whole snapshot is handed
// to `persist` (one IndexedDB write, so a closed tab never leaves half of a save).
//
// The page is the store's only writer while it is open: the snapshot is read once, when the
// page starts (two tabs of one browser each keep their own, and the later write wins).
// A snapshot that cannot be read (not JSON, or not a store's shape) makes every call fail with
// kCloudErrorDamaged and is never written over. Answers arrive between frames (never inside
// the call), in call order.
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/cloud.h"
#include "platform/engine.h"

namespace web {

class BrowserStore : public eng::Cloud {
 public:
  // `snapshot`: what the page read from IndexedDB ("" for none). `today`: the local calendar
  // day number. `persist` gets the new snapshot after every change.
  BrowserStore(eng::Log& log, const std::string& snapshot, std::function<int64_t()> today,
               std::function<void(const std::string&)> persist);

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

  // Called once a LogOut has ended the session, before its answer is handed back.
  void SetLogOutHook(std::function<void()> hook) { onLogOut_ = std::move(hook); }
  bool Damaged() const { return !damaged_.empty(); }

 private:
  void Persist();
  void ReadKeys(const nlohmann::json& keys, const std::string& what, eng::CloudRecord& into);
  int64_t NextStamp();
  std::vector<eng::LeaderboardRow> Rows(const std::string& statistic, int64_t day, int skip,
                                        int limit, const std::vector<std::string>& includeKeys);

  eng::Log& log_;
  std::function<int64_t()> today_;
  std::function<void(const std::string&)> persist_;
  std::function<void()> onLogOut_;
  std::string damaged_;  // why the snapshot cannot be used; empty: it can
  nlohmann::json db_;    // {"session", "users", "objects", "boards", "stamp"}
};

}  // namespace web
