/*
 * Answers the cloud calls from one JSON document, `db_`, held in memory. A call that writes checks
 * its input, changes `db_` and then has Persist hand the whole document on as text; a call that
 * reads passes stored keys through ReadKeys, which separates the readable ones from the rest. A
 * snapshot that cannot be used sets `damaged_`, and the calls test that before they touch `db_`,
 * so Persist is not reached and the old snapshot survives. NextStamp gives object saves and score
 * updates one common order, which Rows uses to break ties.
 */
#include "web/BrowserStore.h"

#include <algorithm>
#include <cmath>

#include "services/CloudValues.h"
#include "services/RandomId.h"
#include "values/StoredValue.h"
#include "values/ValueJson.h"

namespace web {

using eng::CloudObject;
using eng::CloudUser;
using eng::Error;
using eng::LeaderboardRow;
using eng::ReadyAsync;
using eng::Result;
using eng::Status;
using nlohmann::json;

namespace {

// The keys set since the last save (the record's dirty list is cleared).
std::map<std::string, values::Value> Changed(eng::CloudRecord& r) {
  std::map<std::string, values::Value> changed;
  // A dirty name that the record no longer holds is skipped, so nothing is written for it; a name
  // listed twice ends up once in the map.
  for (auto& k : r.dirty)
    if (auto* v = r.Get(k)) changed.insert_or_assign(k, services::ToStored(*v));
  r.dirty.clear();
  return changed;
}

// Merges into `keys`: names that are not in `changed` keep their stored value.
void WriteKeys(json& keys, const std::map<std::string, values::Value>& changed) {
  for (auto& [k, v] : changed) keys[k] = values::ToJson(v);
}

// Checks only the top level. Entries further down may still be malformed, which is why the calls
// below test many of them again before use.
bool IsShape(const json& db) {
  auto member = [&](const char* k, bool (json::*is)() const noexcept) {
    // `db` is const, so indexing a missing key would be undefined; contains must come first.
    return db.contains(k) && (db[k].*is)();
  };
  return db.is_object() && member("users", &json::is_object) &&
         member("objects", &json::is_object) && member("boards", &json::is_object) &&
         member("stamp", &json::is_number_integer) && db.contains("session") &&
         (db["session"].is_null() || db["session"].is_string());
}

}  // namespace

BrowserStore::BrowserStore(eng::Log& log, const std::string& snapshot,
                           std::function<int64_t()> today,
                           std::function<void(const std::string&)> persist)
    : log_(log), today_(std::move(today)), persist_(std::move(persist)) {
  // The empty store: it stands when there is no snapshot, and a readable snapshot replaces it
  // whole.
  db_ = {{"users", json::object()},
         {"objects", json::object()},
         {"boards", json::object()},
         {"stamp", 0},
         {"session", nullptr}};
  if (snapshot.empty()) return;
  // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
  json stored = json::parse(snapshot, nullptr, false);
  if (stored.is_discarded() || !IsShape(stored)) {
    damaged_ = "the browser's cloud store cannot be read; it is left as it is";
    log_.Error("cloud store: " + damaged_);
    return;
  }
  db_ = std::move(stored);
}

void BrowserStore::Persist() {
  // Without the `replace` handler, dump throws on a string that is not valid UTF-8; with it, the
  // bad bytes are written as U+FFFD.
  if (persist_) persist_(db_.dump(-1, ' ', false, json::error_handler_t::replace));
}

// The counter lives in `db_`, so it goes on rising after a reload. The caller must Persist
// afterwards, or the step is lost with the page.
int64_t BrowserStore::NextStamp() {
  int64_t s = db_["stamp"].get<int64_t>() + 1;
  db_["stamp"] = s;
  return s;
}

// The stored keys that can be read go to `keys`; the others to `unreadable` (object) or the log.
void BrowserStore::ReadKeys(const json& keys, const std::string& what, eng::CloudRecord& into) {
  if (!keys.is_object()) return;
  for (auto& [k, v] : keys.items()) {
    if (!values::IsName(k)) {
      log_.Warn("cloud store: " + what + " has a key whose name is refused; left out");
      continue;
    }
    // FromJson refuses an unknown type as well as a value that breaks the rules; both keep their
    // JSON text in `unreadable`, so one bad key does not make the record fail to load.
    if (auto value = values::FromJson(v))
      into.keys[k] = services::FromStored(std::move(*value));
    else
      into.unreadable[k] = v.dump();
  }
}

void BrowserStore::Initialize(const eng::CloudCredentials& c) {
  log_.Info("cloud store in the browser for client " + c.clientId);
}

eng::Async<Result<CloudUser>> BrowserStore::CurrentUser() {
  using R = Result<CloudUser>;
  if (Damaged()) return ReadyAsync(R(Error{eng::kCloudErrorDamaged, damaged_}));
  if (!db_["session"].is_string())
    return ReadyAsync(R(Error{eng::kCloudErrorNotSignedIn, "nobody is signed in"}));
  const std::string id = db_["session"];
  // The session holds only an id, so the user's entry has to be looked up and may be absent.
  if (!db_["users"].contains(id))
    return ReadyAsync(R(Error{eng::kCloudErrorNotSignedIn, "the signed-in user no longer exists"}));
  CloudUser u;
  u.id = id;
  ReadKeys(db_["users"][id].value("keys", json::object()), "user " + id, u);
  return ReadyAsync(R(std::move(u)));
}

eng::Async<Result<CloudUser>> BrowserStore::LoginWithAccount(const std::string& unionId,
                                                             const std::string& displayName) {
  using R = Result<CloudUser>;
  if (Damaged()) return ReadyAsync(R(Error{eng::kCloudErrorDamaged, damaged_}));
  if (unionId.empty())
    return ReadyAsync(R(Error{eng::kCloudErrorBadRequest, "no account identifier"}));
  std::string id;
  // Users are stored under a random id, so finding one by account means a scan. An account seen
  // before keeps its first id and its stored displayName; the one passed in is used only for a new
  // user.
  for (auto& [uid, u] : db_["users"].items())
    if (u.value("unionId", std::string()) == unionId) id = uid;
  if (id.empty()) {
    id = services::RandomId128();
    db_["users"][id] = {
        {"unionId", unionId}, {"displayName", displayName}, {"keys", json::object()}};
  }
  // CurrentUser reads the session, so it must be set before the call below.
  db_["session"] = id;
  Persist();
  return CurrentUser();
}

eng::Async<Status> BrowserStore::SaveUser(CloudUser& user) {
  const std::map<std::string, values::Value> changed = Changed(user);
  if (Damaged()) return ReadyAsync(Status(Error{eng::kCloudErrorDamaged, damaged_}));
  if (user.id.empty())
    return ReadyAsync(Status(Error{eng::kCloudErrorNotSignedIn, "the user has no id"}));
  // Checked before `db_` is touched, so one bad key refuses the save with nothing written.
  if (std::string why = values::CheckKeys(changed); !why.empty())
    return ReadyAsync(Status(Error{eng::kCloudErrorBadRequest, why}));
  if (!db_["users"].contains(user.id))
    return ReadyAsync(Status(Error{eng::kCloudErrorNotFound, "no user " + user.id}));
  json& keys = db_["users"][user.id]["keys"];
  // Replaces a missing or malformed "keys", so that WriteKeys has an object to fill.
  if (!keys.is_object()) keys = json::object();
  WriteKeys(keys, changed);
  Persist();
  return ReadyAsync(Status(eng::Done{}));
}

eng::Async<Status> BrowserStore::LogOut() {
  if (Damaged()) return ReadyAsync(Status(Error{eng::kCloudErrorDamaged, damaged_}));
  db_["session"] = nullptr;
  Persist();
  if (onLogOut_) onLogOut_();
  return ReadyAsync(Status(eng::Done{}));
}

eng::Async<Result<std::string>> BrowserStore::SaveObject(CloudObject& obj) {
  using R = Result<std::string>;
  if (!values::IsName(obj.className))
    return ReadyAsync(R(Error{eng::kCloudErrorBadRequest, "bad class name"}));
  const std::map<std::string, values::Value> changed = Changed(obj);
  if (Damaged()) return ReadyAsync(R(Error{eng::kCloudErrorDamaged, damaged_}));
  if (std::string why = values::CheckKeys(changed); !why.empty())  // nothing of it is kept
    return ReadyAsync(R(Error{eng::kCloudErrorBadRequest, why}));
  // An empty id marks an object that was never saved. The new id is written into `obj` as well as
  // returned, so the caller's next save updates the same entry.
  const bool isNew = obj.id.empty();
  if (isNew) obj.id = services::RandomId128();
  const std::string cls = obj.className, id = obj.id, key = cls + "/" + id;
  json& ofClass = db_["objects"][cls];
  if (!ofClass.is_object()) ofClass = json::object();
  // A new object gets its entry here; an id the caller brought must already exist and is not
  // created.
  if (isNew) {
    ofClass[id] = {{"updated", 0}, {"keys", json::object()}};
  } else if (!ofClass.contains(id)) {
    return ReadyAsync(R(Error{eng::kCloudErrorNotFound, "no object " + key}));
  }
  json& stored = ofClass[id];
  // Each accepted save moves the stamp on, even when no key changed.
  const int64_t now = NextStamp();
  stored["updated"] = now;
  if (!stored["keys"].is_object()) stored["keys"] = json::object();
  WriteKeys(stored["keys"], changed);
  Persist();
  return ReadyAsync(R(id));
}

eng::Async<Result<CloudObject>> BrowserStore::FetchObject(const std::string& className,
                                                          const std::string& id) {
  using R = Result<CloudObject>;
  if (Damaged()) return ReadyAsync(R(Error{eng::kCloudErrorDamaged, damaged_}));
  const json& objects = db_["objects"];
  // The tests run from the outside in, because `objects` is const and indexing a missing class
  // would be undefined.
  if (!values::IsName(className) || !objects.contains(className) ||
      !objects[className].contains(id))
    return ReadyAsync(R(Error{eng::kCloudErrorNotFound, "no object " + className + "/" + id}));
  const json& stored = objects[className][id];
  CloudObject o;
  o.className = className;
  o.id = id;
  ReadKeys(stored.value("keys", json::object()), "object " + className + "/" + id, o);
  return ReadyAsync(R(std::move(o)));
}

eng::Async<Status> BrowserStore::UpdateStatistic(const CloudUser& user,
                                                 const std::string& statistic, double value,
                                                 bool force) {
  if (Damaged()) return ReadyAsync(Status(Error{eng::kCloudErrorDamaged, damaged_}));
  if (user.id.empty())
    return ReadyAsync(Status(Error{eng::kCloudErrorNotSignedIn, "the user has no id"}));
  if (!values::IsName(statistic))
    return ReadyAsync(Status(Error{eng::kCloudErrorBadRequest, "bad statistic name"}));
  // JSON has no NaN or infinity, so dump would write null; a NaN would also break the ordering
  // that the sort in Rows needs.
  if (!std::isfinite(value))
    return ReadyAsync(
        Status(Error{eng::kCloudErrorBadRequest, "the value is not a finite number"}));
  // Indexing creates the missing levels. The day number is part of the path, so the first score of
  // a new day starts an empty board and older days stay readable by their number.
  json& board = db_["boards"][statistic][std::to_string(today_ ? today_() : 0)];
  if (!board.is_object()) board = json::object();
  // An entry without a numeric value counts as beaten. The comparison is strict, so repeating 50
  // over a stored 50 writes nothing and keeps the earlier stamp, and with it the place among
  // equals.
  const bool better = !board.contains(user.id) || !board[user.id].contains("value") ||
                      !board[user.id]["value"].is_number() ||
                      value > board[user.id]["value"].get<double>();
  // A forced update may lower the score, and it takes a new stamp even for an equal one.
  if (force || better) {
    board[user.id] = {{"value", value}, {"updated", NextStamp()}};
    Persist();
  }
  return ReadyAsync(Status(eng::Done{}));
}

std::vector<LeaderboardRow> BrowserStore::Rows(const std::string& statistic, int64_t day, int skip,
                                               int limit,
                                               const std::vector<std::string>& includeKeys) {
  struct Entry {
    std::string user;
    double value;
    int64_t updated;
  };
  std::vector<Entry> all;
  const json& boards = db_["boards"];
  const std::string d = std::to_string(day);
  // Each level is tested before the next is indexed, as `boards` is const; an unknown statistic or
  // day simply gives no rows.
  if (boards.contains(statistic) && boards[statistic].is_object() &&
      boards[statistic].contains(d) && boards[statistic][d].is_object())
    for (auto& [user, e] : boards[statistic][d].items())
      if (e.is_object() && e.contains("value") && e["value"].is_number())
        all.push_back({user, e["value"].get<double>(), e.value("updated", int64_t{0})});
  // Highest value first, then the earlier update, then the user id. The last step makes the order
  // total, so pages fetched one after another line up while the board is unchanged.
  std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
    if (a.value != b.value) return a.value > b.value;
    if (a.updated != b.updated) return a.updated < b.updated;
    return a.user < b.user;
  });
  std::vector<LeaderboardRow> out;
  // `rank` counts from 0 over the whole board, not the page: with skip 10 the first row has rank
  // 10. A negative skip starts at the top, and a limit of 0 or less gives no rows.
  for (int i = std::max(skip, 0); i < int(all.size()) && int(out.size()) < limit; ++i) {
    LeaderboardRow r;
    r.rank = i;
    r.userId = all[size_t(i)].user;
    r.value = all[size_t(i)].value;
    // A score whose user has no entry still gets its row, only without keys.
    if (db_["users"].contains(r.userId)) {
      CloudUser u;
      ReadKeys(db_["users"][r.userId].value("keys", json::object()), "user " + r.userId, u);
      for (auto& k : includeKeys)
        if (auto it = u.keys.find(k); it != u.keys.end()) r.userKeys[k] = it->second;
    }
    out.push_back(std::move(r));
  }
  return out;
}

eng::Async<Result<std::vector<LeaderboardRow>>> BrowserStore::GetResults(
    const std::string& statistic, int version, int skip, int limit,
    const std::vector<std::string>& includeUserKeys) {
  using R = Result<std::vector<LeaderboardRow>>;
  if (Damaged()) return ReadyAsync(R(Error{eng::kCloudErrorDamaged, damaged_}));
  if (!values::IsName(statistic))
    return ReadyAsync(R(Error{eng::kCloudErrorBadRequest, "bad statistic name"}));
  for (const std::string& k : includeUserKeys)
    if (!values::IsName(k))
      return ReadyAsync(R(Error{eng::kCloudErrorBadRequest, "bad key name " + k}));
  // Any version but -1 is taken as the day number itself.
  const int64_t day = version == -1 ? (today_ ? today_() : 0) : int64_t{version};
  return ReadyAsync(R(Rows(statistic, day, skip, limit, includeUserKeys)));
}

eng::Async<Result<std::vector<LeaderboardRow>>> BrowserStore::GetResultsAroundUser(
    const std::string& statistic, const CloudUser& user, int version, int skip, int limit) {
  using R = Result<std::vector<LeaderboardRow>>;
  if (Damaged()) return ReadyAsync(R(Error{eng::kCloudErrorDamaged, damaged_}));
  if (!values::IsName(statistic))
    return ReadyAsync(R(Error{eng::kCloudErrorBadRequest, "bad statistic name"}));
  const int64_t day = version == -1 ? (today_ ? today_() : 0) : int64_t{version};
  // The whole board is ranked first, since the user's place is not known until then.
  std::vector<LeaderboardRow> all = Rows(statistic, day, 0, 1 << 30, {});
  auto own = std::find_if(all.begin(), all.end(),
                          [&](const LeaderboardRow& r) { return r.userId == user.id; });
  // A user without a score gets an empty list, not an error.
  if (own == all.end()) return ReadyAsync(R(std::vector<LeaderboardRow>{}));
  // Rank 7 with limit 5 and skip 0 starts at 7 - 2 = 5 and shows ranks 5 to 9. Rank 1 would start
  // at -1 and is held at 0, so the window then sits off centre but stays full if the board has
  // enough rows. Limit 1 starts at the user's own rank.
  const int start = std::max(0, own->rank - (std::max(limit, 1) - 1) / 2 + skip);
  return ReadyAsync(R(Rows(statistic, day, start, limit, {})));
}

}  // namespace web
