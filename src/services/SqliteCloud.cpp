#include "services/SqliteCloud.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "services/CloudValues.h"
#include "services/RandomId.h"
#include "services/Worker.h"
#include "sqlite/SqliteDb.h"
#include "values/StoredValue.h"

namespace services {

using namespace eng;  // the platform types these services implement

using sqlite::SqliteDb;
using sqlite::SqliteError;

namespace {

constexpr int kBusyTimeoutMs = 5000;

const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS objects(
  class TEXT NOT NULL, id TEXT NOT NULL, created INTEGER NOT NULL, updated INTEGER NOT NULL,
  PRIMARY KEY(class, id));
CREATE TABLE IF NOT EXISTS object_keys(
  class TEXT NOT NULL, id TEXT NOT NULL, key TEXT NOT NULL, type TEXT NOT NULL, value,
  PRIMARY KEY(class, id, key),
  FOREIGN KEY(class, id) REFERENCES objects(class, id) ON DELETE CASCADE);
CREATE TABLE IF NOT EXISTS users(
  id TEXT PRIMARY KEY, union_id TEXT UNIQUE NOT NULL, display_name TEXT NOT NULL,
  created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS user_keys(
  user TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, key TEXT NOT NULL,
  type TEXT NOT NULL, value, PRIMARY KEY(user, key));
CREATE TABLE IF NOT EXISTS session(
  slot INTEGER PRIMARY KEY CHECK(slot = 0), user TEXT REFERENCES users(id));
CREATE TABLE IF NOT EXISTS leaderboard(
  statistic TEXT NOT NULL, version INTEGER NOT NULL, user TEXT NOT NULL, value REAL NOT NULL,
  updated INTEGER NOT NULL, PRIMARY KEY(statistic, version, user));
CREATE INDEX IF NOT EXISTS leaderboard_rank ON leaderboard(statistic, version, value DESC, updated, user);
)";

int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t SystemToday() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  return d.DayNumber();
}

// ---- typed values as (type, column) pairs: an int32 in an INTEGER column, the others as their
// stored text
void BindValue(SqliteDb::Statement& st, int index, const CloudValue& v) {
  if (const auto* x = std::get_if<int32_t>(&v))
    st.Bind(index, static_cast<int64_t>(*x));
  else
    st.Bind(index, values::Text(ToStored(v)));
}

// Reads a stored (type, value); nullopt for a value that is not one the store may keep.
std::optional<CloudValue> ReadValue(const SqliteDb::Statement& st, int typeCol, int valueCol) {
  if (st.IsNull(valueCol)) return std::nullopt;  // never written by the store
  const std::optional<values::Type> type = values::TypeNamed(st.Text(typeCol));
  if (!type) return std::nullopt;
  if (*type == values::Type::kInt32) {
    if (!st.IsInteger(valueCol)) return std::nullopt;
    if (auto x = values::Int32Of(st.Int(valueCol))) return CloudValue(*x);
    return std::nullopt;
  }
  if (auto v = values::FromText(*type, st.Text(valueCol))) return FromStored(std::move(*v));
  return std::nullopt;
}

// The changed keys of a record, checked as a save: "" or why the save is refused.
std::string CheckSave(const std::map<std::string, CloudValue>& changed) {
  return values::CheckKeys(ToStored(changed));
}

const char kHeader[] = "SQLite format 3";  // the first 16 bytes of every database file

// Why the store cannot write, from SQLite's code and the OS error behind it.
int WriteErrorCode(const SqliteError& e) {
  const int primary = e.Code() & 0xff;
  const int sys = e.SysErrno();
  if (primary == SQLITE_FULL || sys == ENOSPC || sys == EDQUOT) return kCloudErrorDiskFull;
  if (primary == SQLITE_READONLY || sys == EROFS || sys == EACCES || sys == EPERM)
    return kCloudErrorReadOnly;
  return kCloudErrorStorage;
}

bool IsDamage(const SqliteError& e) {
  const int primary = e.Code() & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A filesystem failure as a store error, keeping its OS error.
SqliteError FileError(const std::filesystem::filesystem_error& e) {
  return SqliteError(SQLITE_CANTOPEN, e.what(), e.code().value());
}

}  // namespace

// ---------------------------------------------------------------- the worker's side
struct SqliteCloud::Store {
  Store(std::string p, Log& l, bool s) : path(std::move(p)), log(l), sync(s) {}
  std::string path;
  Log& log;
  bool sync;  // false: a scratch file (see KeepToItself); SQLite never waits for the disk
  std::unique_ptr<SqliteDb> db;
  // "class/id" -> the object's "updated" as this store last read or wrote it: its version.
  std::map<std::string, int64_t> versions;
  // Set once the file was found damaged: every later call fails with it, and nothing opens
  // or writes the file again.
  std::string damage;

  // Thrown when the file is damaged.
  struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  [[noreturn]] void MarkDamaged(const std::string& why) {
    db.reset();
    damage = "cloud store " + path + " is damaged (" + why + "); it is left as it is";
    log.Error(damage);
    throw Damaged(damage);
  }

  // The answer of a call that threw `e`.
  Error ErrorFor(const std::exception& e) {
    if (!damage.empty()) return Error{kCloudErrorDamaged, path};
    const auto* sql = dynamic_cast<const SqliteError*>(&e);
    if (sql && IsDamage(*sql)) {
      try {
        MarkDamaged(sql->what());
      } catch (const Damaged&) {
      }
      return Error{kCloudErrorDamaged, path};
    }
    const int code = sql ? WriteErrorCode(*sql) : kCloudErrorStorage;
    // A connection that could only be opened for reading stays so: the next call opens the
    // file again, and writes once that is allowed.
    if (code == kCloudErrorReadOnly) db.reset();
    return Error{code, e.what()};
  }

  // Opens the file on first use. A missing file is made whole under another name and then put
  // in place, so a file at `path` is always one the store finished making: one that is not a
  // database, or fails SQLite's check, is damage and is never written to. Any other failure
  // (busy, full, read-only) is tried again on the next call.
  SqliteDb& Db() {
    if (db) return *db;
    if (!damage.empty()) throw Damaged(damage);
    namespace fs = std::filesystem;
    try {
      fs::create_directories(fs::path(path).parent_path());
      std::error_code ec;
      const fs::file_status st = fs::status(path, ec);
      if (!fs::exists(st) && !sync) {
        db = CreateScratch();
        return *db;
      }
      if (!fs::exists(st))
        Create();
      else if (!fs::is_regular_file(st))
        MarkDamaged("it is not a file");
      CheckHeader();
      auto d = std::make_unique<SqliteDb>(path, kBusyTimeoutMs, SqliteDb::Mode::Existing);
      KeepToItself(*d);
      std::string check;
      try {
        check = d->QuickCheck();
      } catch (const SqliteError& e) {
        if (!OnReadOnlyDisk(e)) throw;
        // The folder takes no -shm file: read the file as it is (saves then fail as read-only,
        // and the next call tries to open it for writing again).
        log.Warn("cloud store " + path + " is on a read-only disk; reading it as it is");
        d = std::make_unique<SqliteDb>(path, kBusyTimeoutMs, SqliteDb::Mode::Frozen);
        check = d->QuickCheck();
      }
      if (check != "ok") MarkDamaged(check);
      if (d->ReadOnly()) {
        log.Warn("cloud store " + path + " can be read but not written");
      } else {
        UseWal(*d);
        d->Exec(kSchema);
      }
      db = std::move(d);
      return *db;
    } catch (const Damaged&) {
      throw;
    } catch (const SqliteError& e) {
      if (IsDamage(e)) MarkDamaged(e.what());
      const int primary = e.Code() & 0xff;
      std::string why = "cloud store " + path +
                        (primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? " is busy: "
                                                                            : " cannot be used: ") +
                        e.what();
      log.Warn(why);
      throw SqliteError(e.Code(), why, e.SysErrno());
    } catch (const fs::filesystem_error& e) {
      log.Warn("cloud store " + path + " cannot be used: " + e.what());
      throw FileError(e);
    }
  }

  // The read of an existing file failed only because its folder cannot be written, and no log
  // of unfolded writes lies beside it (reading around one would show older values).
  bool OnReadOnlyDisk(const SqliteError& e) const {
    const int primary = e.Code() & 0xff;
    if (primary != SQLITE_CANTOPEN && WriteErrorCode(e) != kCloudErrorReadOnly) return false;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (access(folder.empty() ? "." : folder.c_str(), W_OK) == 0) return false;
    std::error_code ec;
    const auto walSize = std::filesystem::file_size(path + "-wal", ec);
    return ec || walSize == 0;
  }

  void CheckHeader() {
    std::ifstream f(path, std::ios::binary);
    char head[sizeof kHeader] = {};
    f.read(head, sizeof head);
    if (f.gcount() == 0) MarkDamaged("it is empty");
    if (f.gcount() < static_cast<std::streamsize>(sizeof head) ||
        std::memcmp(head, kHeader, sizeof head) != 0)
      MarkDamaged("it is not a database");
  }

  // A new, empty store: made under a name of its own, then linked to `path` only if nothing is
  // there yet (another process may have made one meanwhile; then that one is used).
  // A scratch folder's new file is made where it stays, on the connection that goes on using
  // it: nobody else opens the folder, and a file left half made by a crash goes with it.
  std::unique_ptr<SqliteDb> CreateScratch() {
    try {
      auto d = std::make_unique<SqliteDb>(path, kBusyTimeoutMs, SqliteDb::Mode::Create);
      KeepToItself(*d);
      UseWal(*d);
      SqliteDb::Transaction tx(*d);
      d->Exec(kSchema);
      tx.Commit();
      return d;
    } catch (...) {
      std::error_code ignored;
      for (const char* side : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(path + side, ignored);
      throw;
    }
  }

  // A scratch file is this store's alone (its folder is thrown away after the session): the
  // connection takes the file's lock once, at its first read, and keeps it, instead of taking
  // and dropping the locks for every call, and the log's index lives in its memory instead of
  // a shared -shm file. Before the first read, so that the log is never opened shared.
  void KeepToItself(SqliteDb& d) const {
    if (!sync) d.Exec("PRAGMA locking_mode=EXCLUSIVE");
  }

  // The write-ahead log; without syncing, from the switch to it onwards.
  void UseWal(SqliteDb& d) const {
    if (!sync) d.Exec("PRAGMA synchronous=OFF");
    d.UseWal();
    if (!sync) d.Exec("PRAGMA synchronous=OFF");
  }

  void Create() {
    namespace fs = std::filesystem;
    const std::string temp = path + ".new-" + RandomId128();
    std::error_code ignored;
    try {
      {
        SqliteDb d(temp, kBusyTimeoutMs, SqliteDb::Mode::Create);
        KeepToItself(d);
        UseWal(d);
        SqliteDb::Transaction tx(d);  // the tables in one commit rather than one each
        d.Exec(kSchema);
        tx.Commit();
      }  // closed: the log is folded into the file and removed
      std::error_code ec;
      fs::create_hard_link(temp, path, ec);
      if (ec && ec != std::errc::file_exists) fs::rename(temp, path);
    } catch (...) {
      fs::remove(temp, ignored);
      for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(temp + side, ignored);
      throw;
    }
    fs::remove(temp, ignored);
  }

  // The keys of an object or user. A stored value that does not fit its type is logged and
  // handed to `unfit` with its stored text (the reader decides whether that text is usable).
  template <class Fill, class Unfit>
  void ReadKeys(SqliteDb::Statement& st, const std::string& owner, Fill&& put, Unfit&& unfit) {
    while (st.Step()) {
      std::string key = st.Text(0);
      if (!values::IsName(key)) {  // stored before names were checked: no save can keep it
        log.Warn("cloud store: " + owner + " has a key named \"" + key +
                 "\", which is not a key name; it is left out and kept in the file");
        continue;
      }
      if (auto v = ReadValue(st, 1, 2)) {
        put(key, std::move(*v));
        continue;
      }
      log.Error("cloud store: " + owner + " key \"" + key + "\" holds a value of type \"" +
                st.Text(1) + "\" that does not fit it; it is passed on as its stored text");
      unfit(key, st.Text(2));
    }
  }
  template <class Fill>
  void ReadKeys(SqliteDb::Statement& st, const std::string& owner, Fill&& put) {
    ReadKeys(st, owner, std::forward<Fill>(put), [](const std::string&, const std::string&) {});
  }

  std::optional<CloudUser> LoadUser(const std::string& id) {
    auto& exists = Db().Prepare("SELECT 1 FROM users WHERE id = ?1");
    exists.Bind(1, id);
    if (!exists.Step()) return std::nullopt;
    CloudUser u;
    u.id = id;
    auto& st = Db().Prepare("SELECT key, type, value FROM user_keys WHERE user = ?1");
    st.Bind(1, id);
    ReadKeys(
        st, "user " + id, [&](const std::string& k, CloudValue v) { u.keys[k] = std::move(v); },
        [&](const std::string& k, std::string text) { u.unreadable[k] = std::move(text); });
    return u;
  }

  std::optional<std::string> SessionUser() {
    auto& st = Db().Prepare("SELECT user FROM session WHERE slot = 0 AND user IS NOT NULL");
    if (!st.Step()) return std::nullopt;
    return st.Text(0);
  }

  void WriteKeys(const char* sql, const std::string& a, const std::string* b,
                 const std::map<std::string, CloudValue>& keys) {
    for (auto& [k, v] : keys) {
      auto& st = Db().Prepare(sql);
      int i = 1;
      st.Bind(i++, a);
      if (b) st.Bind(i++, *b);
      st.Bind(i++, k);
      st.Bind(i++, std::string(values::TypeName(StoredType(v))));
      BindValue(st, i, v);
      st.Run();
    }
  }

  std::vector<LeaderboardRow> Rows(const std::string& statistic, int64_t version, int skip,
                                   int limit, const std::vector<std::string>& includeKeys) {
    std::vector<LeaderboardRow> out;
    if (limit <= 0) return out;
    auto& st = Db().Prepare(
        "SELECT user, value FROM leaderboard WHERE statistic = ?1 AND version = ?2 "
        "ORDER BY value DESC, updated ASC, user ASC LIMIT ?3 OFFSET ?4");
    st.Bind(1, statistic)
        .Bind(2, version)
        .Bind(3, int64_t{limit})
        .Bind(4, int64_t{std::max(skip, 0)});
    int rank = std::max(skip, 0);
    while (st.Step()) {
      LeaderboardRow r;
      r.rank = rank++;
      r.userId = st.Text(0);
      r.value = st.Real(1);
      out.push_back(std::move(r));
    }
    for (auto& r : out) {
      for (auto& k : includeKeys) {
        auto& kq =
            Db().Prepare("SELECT key, type, value FROM user_keys WHERE user = ?1 AND key = ?2");
        kq.Bind(1, r.userId).Bind(2, k);
        ReadKeys(kq, "user " + r.userId,
                 [&](const std::string& key, CloudValue v) { r.userKeys[key] = std::move(v); });
      }
    }
    return out;
  }

  // The user's rank from 0, or nullopt without a row.
  std::optional<int> RankOf(const std::string& statistic, int64_t version,
                            const std::string& user) {
    auto& own = Db().Prepare(
        "SELECT value, updated FROM leaderboard WHERE statistic = ?1 AND version = ?2 AND user = "
        "?3");
    own.Bind(1, statistic).Bind(2, version).Bind(3, user);
    if (!own.Step()) return std::nullopt;
    double value = own.Real(0);
    int64_t updated = own.Int(1);
    auto& above = Db().Prepare(
        "SELECT COUNT(*) FROM leaderboard WHERE statistic = ?1 AND version = ?2 AND "
        "(value > ?3 OR (value = ?3 AND (updated < ?4 OR (updated = ?4 AND user < ?5))))");
    above.Bind(1, statistic).Bind(2, version).Bind(3, value).Bind(4, updated).Bind(5, user);
    above.Step();
    return static_cast<int>(above.Int(0));
  }
};

// ---------------------------------------------------------------- calls
SqliteCloud::SqliteCloud(const std::string& dataDir, Log& log, std::function<int64_t()> today,
                         bool syncToDisk)
    : path_((std::filesystem::path(dataDir) / "cloud.db").string()),
      log_(log),
      today_(today ? std::move(today) : std::function<int64_t()>(SystemToday)),
      store_(std::make_unique<Store>(path_, log, syncToDisk)),
      worker_(std::make_unique<Worker>()) {
  // Open (and create the tables) at once in the background, so the first call is quick.
  worker_->Post([s = store_.get()] {
    try {
      s->Db();
    } catch (const std::exception&) {  // logged by Db(); calls will report it
    }
  });
}

SqliteCloud::~SqliteCloud() {
  worker_.reset();  // runs what is queued (saves complete), then joins
  store_.reset();
}

void SqliteCloud::WaitIdle() {
  worker_->WaitIdle();
}

template <class T>
Async<T> SqliteCloud::Run(const char* what, std::function<T(Store&)> job) {
  auto [promise, async] = MakeAsync<T>();
  worker_->Post([promise = promise, job = std::move(job), s = store_.get(), what] {
    std::optional<T> answer;
    try {
      answer.emplace(job(*s));
    } catch (const std::exception& e) {
      s->log.Error(std::string("cloud store: ") + what + " failed: " + e.what());
      answer.emplace(T(s->ErrorFor(e)));
    }
    if (s->db) s->db->ResetStatements();  // no read stays open between calls
    promise.Set(std::move(*answer));
  });
  return async;
}

int64_t SqliteCloud::VersionFor(int version) const {
  return version == -1 ? today_() : static_cast<int64_t>(version);
}

void SqliteCloud::Initialize(const CloudCredentials& c) {
  // The local store needs no server; the client id is recorded for the log (never the token).
  log_.Info("cloud store " + path_ + " for client " + c.clientId);
}

Async<Result<CloudUser>> SqliteCloud::CurrentUser() {
  return Run<Result<CloudUser>>("CurrentUser", [](Store& s) -> Result<CloudUser> {
    auto id = s.SessionUser();
    if (!id) return Error{kCloudErrorNotSignedIn, "nobody is signed in"};
    auto u = s.LoadUser(*id);
    if (!u) return Error{kCloudErrorNotSignedIn, "the signed-in user no longer exists"};
    return *u;
  });
}

Async<Result<CloudUser>> SqliteCloud::LoginWithAccount(const std::string& unionId,
                                                       const std::string& displayName) {
  if (unionId.empty())
    return ReadyAsync(Result<CloudUser>(Error{kCloudErrorBadRequest, "no account identifier"}));
  std::string newId = RandomId128();
  return Run<Result<CloudUser>>(
      "LoginWithAccount", [unionId, displayName, newId](Store& s) -> Result<CloudUser> {
        SqliteDb& db = s.Db();
        SqliteDb::Transaction tx(db);
        auto& find = db.Prepare("SELECT id FROM users WHERE union_id = ?1");
        find.Bind(1, unionId);
        std::string id = find.Step() ? find.Text(0) : std::string();
        if (id.empty()) {
          id = newId;
          db.Prepare(
                "INSERT INTO users(id, union_id, display_name, created) VALUES(?1, ?2, ?3, ?4)")
              .Bind(1, id)
              .Bind(2, unionId)
              .Bind(3, displayName)
              .Bind(4, NowMicros())
              .Run();
        }
        db.Prepare(
              "INSERT INTO session(slot, user) VALUES(0, ?1) "
              "ON CONFLICT(slot) DO UPDATE SET user = excluded.user")
            .Bind(1, id)
            .Run();
        tx.Commit();
        return *s.LoadUser(id);
      });
}

Async<Status> SqliteCloud::SaveUser(CloudUser& user) {
  std::map<std::string, CloudValue> changed;
  for (auto& k : user.dirty)
    if (auto* v = user.Get(k)) changed[k] = *v;
  user.dirty.clear();
  std::string id = user.id;
  if (id.empty()) return ReadyAsync(Status(Error{kCloudErrorNotSignedIn, "the user has no id"}));
  if (std::string why = CheckSave(changed); !why.empty())
    return ReadyAsync(Status(Error{kCloudErrorBadRequest, why}));
  return Run<Status>("SaveUser", [id, changed](Store& s) -> Status {
    SqliteDb& db = s.Db();
    SqliteDb::Transaction tx(db);
    auto& exists = db.Prepare("SELECT 1 FROM users WHERE id = ?1");
    exists.Bind(1, id);
    if (!exists.Step()) return Error{kCloudErrorNotFound, "no user " + id};
    s.WriteKeys(
        "INSERT INTO user_keys(user, key, type, value) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(user, key) DO UPDATE SET type = excluded.type, value = excluded.value",
        id, nullptr, changed);
    tx.Commit();
    return Done{};
  });
}

Async<Status> SqliteCloud::LogOut() {
  return Run<Status>("LogOut", [hook = onLogOut_](Store& s) -> Status {
    s.Db().Prepare("DELETE FROM session").Run();  // throws when the store refuses
    if (hook) hook();
    return Done{};
  });
}

Async<Result<std::string>> SqliteCloud::SaveObject(CloudObject& obj) {
  if (!values::IsName(obj.className))
    return ReadyAsync(Result<std::string>(Error{kCloudErrorBadRequest, "bad class name"}));
  std::map<std::string, CloudValue> changed;
  for (auto& k : obj.dirty)
    if (auto* v = obj.Get(k)) changed[k] = *v;
  obj.dirty.clear();
  if (std::string why = CheckSave(changed); !why.empty())  // nothing of it is kept
    return ReadyAsync(Result<std::string>(Error{kCloudErrorBadRequest, why}));
  bool isNew = obj.id.empty();
  if (isNew) obj.id = RandomId128();
  std::string cls = obj.className, id = obj.id;
  return Run<Result<std::string>>(
      "SaveObject", [cls, id, isNew, changed](Store& s) -> Result<std::string> {
        SqliteDb& db = s.Db();
        SqliteDb::Transaction tx(db);
        int64_t now = NowMicros();
        if (isNew) {
          db.Prepare("INSERT INTO objects(class, id, created, updated) VALUES(?1, ?2, ?3, ?3)")
              .Bind(1, cls)
              .Bind(2, id)
              .Bind(3, now)
              .Run();
        } else {
          // Another store on this file may have saved since this one read the object: then
          // these keys were made from an older profile and the caller must join them first.
          auto& current = db.Prepare("SELECT updated FROM objects WHERE class = ?1 AND id = ?2");
          current.Bind(1, cls).Bind(2, id);
          if (!current.Step()) return Error{kCloudErrorNotFound, "no object " + cls + "/" + id};
          const int64_t was = current.Int(0);
          current.Reset();
          auto known = s.versions.find(cls + "/" + id);
          if (known != s.versions.end() && known->second != was)
            return Error{kCloudErrorConflict, "object " + cls + "/" + id + " changed since read"};
          now = std::max(now, was + 1);  // every save moves the version on
          auto& touch = db.Prepare("UPDATE objects SET updated = ?3 WHERE class = ?1 AND id = ?2");
          touch.Bind(1, cls).Bind(2, id).Bind(3, now).Run();
        }
        s.WriteKeys(
            "INSERT INTO object_keys(class, id, key, type, value) VALUES(?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(class, id, key) DO UPDATE SET type = excluded.type, "
            "value = excluded.value",
            cls, &id, changed);
        tx.Commit();
        s.versions[cls + "/" + id] = now;
        return id;
      });
}

Async<Result<CloudObject>> SqliteCloud::FetchObject(const std::string& className,
                                                    const std::string& id) {
  if (!values::IsName(className))  // no object of it can have been saved
    return ReadyAsync(
        Result<CloudObject>(Error{kCloudErrorNotFound, "no object " + className + "/" + id}));
  return Run<Result<CloudObject>>("FetchObject", [className, id](Store& s) -> Result<CloudObject> {
    SqliteDb& db = s.Db();
    // The version first: keys newer than it only make the next save meet a conflict and read
    // them again, never pass off old keys as current.
    auto& exists = db.Prepare("SELECT updated FROM objects WHERE class = ?1 AND id = ?2");
    exists.Bind(1, className).Bind(2, id);
    if (!exists.Step()) return Error{kCloudErrorNotFound, "no object " + className + "/" + id};
    const int64_t version = exists.Int(0);
    exists.Reset();
    CloudObject o;
    o.className = className;
    o.id = id;
    auto& st = db.Prepare("SELECT key, type, value FROM object_keys WHERE class = ?1 AND id = ?2");
    st.Bind(1, className).Bind(2, id);
    s.ReadKeys(
        st, "object " + className + "/" + id,
        [&](const std::string& k, CloudValue v) { o.keys[k] = std::move(v); },
        [&](const std::string& k, std::string text) { o.unreadable[k] = std::move(text); });
    s.versions[className + "/" + id] = version;
    return o;
  });
}

Async<Status> SqliteCloud::UpdateStatistic(const CloudUser& user, const std::string& statistic,
                                           double value, bool force) {
  if (user.id.empty())
    return ReadyAsync(Status(Error{kCloudErrorNotSignedIn, "the user has no id"}));
  if (!values::IsName(statistic))
    return ReadyAsync(Status(Error{kCloudErrorBadRequest, "bad statistic name"}));
  if (!std::isfinite(value))
    return ReadyAsync(Status(Error{kCloudErrorBadRequest, "the value is not a finite number"}));
  int64_t version = VersionFor(-1);
  std::string id = user.id;
  return Run<Status>("UpdateStatistic", [=](Store& s) -> Status {
    SqliteDb& db = s.Db();
    SqliteDb::Transaction tx(db);
    const char* sql =
        force ? "INSERT INTO leaderboard(statistic, version, user, value, updated) "
                "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(statistic, version, user) DO UPDATE "
                "SET value = excluded.value, updated = excluded.updated"
              : "INSERT INTO leaderboard(statistic, version, user, value, updated) "
                "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(statistic, version, user) DO UPDATE "
                "SET value = excluded.value, updated = excluded.updated "
                "WHERE excluded.value > leaderboard.value";
    db.Prepare(sql)
        .Bind(1, statistic)
        .Bind(2, version)
        .Bind(3, id)
        .Bind(4, value)
        .Bind(5, NowMicros())
        .Run();
    tx.Commit();
    return Done{};
  });
}

Async<Result<std::vector<LeaderboardRow>>> SqliteCloud::GetResults(
    const std::string& statistic, int version, int skip, int limit,
    const std::vector<std::string>& includeUserKeys) {
  using R = Result<std::vector<LeaderboardRow>>;
  if (!values::IsName(statistic))
    return ReadyAsync(R(Error{kCloudErrorBadRequest, "bad statistic name"}));
  for (const std::string& k : includeUserKeys)
    if (!values::IsName(k)) return ReadyAsync(R(Error{kCloudErrorBadRequest, "bad key name " + k}));
  int64_t v = VersionFor(version);
  return Run<R>("GetResults",
                [=](Store& s) -> R { return s.Rows(statistic, v, skip, limit, includeUserKeys); });
}

Async<Result<std::vector<LeaderboardRow>>> SqliteCloud::GetResultsAroundUser(
    const std::string& statistic, const CloudUser& user, int version, int skip, int limit) {
  using R = Result<std::vector<LeaderboardRow>>;
  if (!values::IsName(statistic))
    return ReadyAsync(R(Error{kCloudErrorBadRequest, "bad statistic name"}));
  int64_t v = VersionFor(version);
  std::string id = user.id;
  return Run<R>("GetResultsAroundUser", [=](Store& s) -> R {
    auto rank = s.RankOf(statistic, v, id);
    if (!rank) return std::vector<LeaderboardRow>{};
    int start = std::max(0, *rank - (std::max(limit, 1) - 1) / 2 + skip);
    return s.Rows(statistic, v, start, limit, {});
  });
}

}  // namespace services
