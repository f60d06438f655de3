#include "SqliteStore.h"

#include <filesystem>

#include "Secrets.h"
#include "TypedKeys.h"
#include "services/SqliteDb.h"

namespace sbs {

using eng::SqliteDb;
using nlohmann::json;

namespace {

constexpr int kBusyTimeoutMs = 5000;

const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS users(
  app TEXT NOT NULL, id TEXT NOT NULL, union_id TEXT NOT NULL, display_name TEXT NOT NULL,
  account_hash TEXT NOT NULL, keys TEXT NOT NULL, created INTEGER NOT NULL,
  PRIMARY KEY(app, id), UNIQUE(app, union_id));
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY, app TEXT NOT NULL, user TEXT NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS objects(
  app TEXT NOT NULL, class TEXT NOT NULL, id TEXT NOT NULL, owner TEXT NOT NULL,
  version INTEGER NOT NULL, keys TEXT NOT NULL, updated INTEGER NOT NULL,
  PRIMARY KEY(app, class, id));
CREATE TABLE IF NOT EXISTS requests(
  app TEXT NOT NULL, user TEXT NOT NULL, request_id TEXT NOT NULL, answer TEXT,
  created INTEGER NOT NULL, PRIMARY KEY(app, user, request_id));
CREATE TABLE IF NOT EXISTS board(
  app TEXT NOT NULL, statistic TEXT NOT NULL, day INTEGER NOT NULL, user TEXT NOT NULL,
  value REAL NOT NULL, posted INTEGER NOT NULL, expires INTEGER NOT NULL,
  PRIMARY KEY(app, statistic, day, user));
CREATE INDEX IF NOT EXISTS objects_owner ON objects(app, owner);
CREATE INDEX IF NOT EXISTS board_rank ON board(app, statistic, day, value DESC, posted, user);
)";

json ParseKeys(const std::string& text) {
  json j = json::parse(text, nullptr, false);
  if (!j.is_object()) throw StoreError("a stored key set is not a JSON object");
  return j;
}

std::string KeysText(const json& keys) {
  return keys.dump(-1, ' ', false, json::error_handler_t::strict);
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) {
  try {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    db_ = std::make_unique<SqliteDb>(path, kBusyTimeoutMs, true);
    db_->UseWal();
    db_->Exec("PRAGMA synchronous=NORMAL;");
    db_->Exec(kSchema);
  } catch (const std::exception& e) {
    throw StoreError(std::string("the SQLite store ") + path + " cannot be used: " + e.what());
  }
}

SqliteStore::~SqliteStore() = default;

template <class F>
auto SqliteStore::Locked(const char* what, F&& f) -> decltype(f()) {
  std::lock_guard lock(m_);
  try {
    return f();
  } catch (const StoreError&) {
    throw;
  } catch (const std::exception& e) {
    throw StoreError(std::string(what) + ": " + e.what());
  }
}

LoginOutcome SqliteStore::Login(const std::string& app, const std::string& unionId,
                                const std::string& displayName, const std::string& accountHash,
                                int64_t nowMs, bool mayCreate, UserRecord& out) {
  return Locked("login", [&] {
    SqliteDb::Transaction tx(*db_);
    auto& find =
        db_->Prepare("SELECT id, account_hash, keys FROM users WHERE app = ?1 AND union_id = ?2");
    find.Bind(1, app).Bind(2, unionId);
    if (find.Step()) {
      if (!Secrets::SameHash(find.Text(1), accountHash)) return LoginOutcome::kWrongAccountToken;
      out.id = find.Text(0);
      out.keys = ParseKeys(find.Text(2));
      find.Reset();
      return LoginOutcome::kOk;
    }
    find.Reset();
    if (!mayCreate) return LoginOutcome::kNotCreated;
    out.id = Secrets::RandomToken().substr(0, 32);
    out.keys = json::object();
    db_->Prepare(
           "INSERT INTO users(app, id, union_id, display_name, account_hash, keys, created) "
           "VALUES(?1, ?2, ?3, ?4, ?5, '{}', ?6)")
        .Bind(1, app)
        .Bind(2, out.id)
        .Bind(3, unionId)
        .Bind(4, displayName)
        .Bind(5, accountHash)
        .Bind(6, nowMs)
        .Run();
    tx.Commit();
    return LoginOutcome::kCreated;
  });
}

void SqliteStore::CreateSession(const std::string& tokenHash, const SessionRecord& s) {
  Locked("create session", [&] {
    db_->Prepare("INSERT INTO sessions(token_hash, app, user, expires) VALUES(?1, ?2, ?3, ?4)")
        .Bind(1, tokenHash)
        .Bind(2, s.app)
        .Bind(3, s.user)
        .Bind(4, s.expiresAtMs)
        .Run();
  });
}

std::optional<SessionRecord> SqliteStore::FindSession(const std::string& tokenHash, int64_t nowMs) {
  return Locked("find session", [&]() -> std::optional<SessionRecord> {
    auto& st = db_->Prepare(
        "SELECT app, user, expires FROM sessions WHERE token_hash = ?1 AND expires > ?2");
    st.Bind(1, tokenHash).Bind(2, nowMs);
    if (!st.Step()) return std::nullopt;
    SessionRecord s{st.Text(0), st.Text(1), st.Int(2)};
    st.Reset();
    return s;
  });
}

void SqliteStore::DeleteSession(const std::string& tokenHash) {
  Locked("delete session", [&] {
    db_->Prepare("DELETE FROM sessions WHERE token_hash = ?1").Bind(1, tokenHash).Run();
  });
}

std::optional<UserRecord> SqliteStore::User(const std::string& app, const std::string& id) {
  return Locked("read user", [&]() -> std::optional<UserRecord> {
    auto& st = db_->Prepare("SELECT keys FROM users WHERE app = ?1 AND id = ?2");
    st.Bind(1, app).Bind(2, id);
    if (!st.Step()) return std::nullopt;
    UserRecord u{id, ParseKeys(st.Text(0))};
    st.Reset();
    return u;
  });
}

bool SqliteStore::SaveUserKeys(const std::string& app, const std::string& id, const json& keys) {
  return Locked("save user", [&] {
    SqliteDb::Transaction tx(*db_);
    auto& st = db_->Prepare("SELECT keys FROM users WHERE app = ?1 AND id = ?2");
    st.Bind(1, app).Bind(2, id);
    if (!st.Step()) return false;
    json stored = ParseKeys(st.Text(0));
    st.Reset();
    TypedKeys::Merge(stored, keys);
    db_->Prepare("UPDATE users SET keys = ?3 WHERE app = ?1 AND id = ?2")
        .Bind(1, app)
        .Bind(2, id)
        .Bind(3, KeysText(stored))
        .Run();
    tx.Commit();
    return true;
  });
}

CreateOutcome SqliteStore::CreateObject(const std::string& app, const std::string& owner,
                                        const std::string& className, const std::string& id,
                                        const json& keys, const ObjectLimits& limits, int64_t nowMs,
                                        int64_t& version) {
  return Locked("create object", [&] {
    SqliteDb::Transaction tx(*db_);
    auto& st = db_->Prepare(
        "SELECT owner, version FROM objects WHERE app = ?1 AND class = ?2 AND id = ?3");
    st.Bind(1, app).Bind(2, className).Bind(3, id);
    if (st.Step()) {
      bool own = st.Text(0) == owner;
      version = st.Int(1);
      st.Reset();
      return own ? CreateOutcome::kExistsOwn : CreateOutcome::kExistsOther;
    }
    st.Reset();
    auto& count = db_->Prepare("SELECT count(*) FROM objects WHERE app = ?1 AND owner = ?2");
    count.Bind(1, app).Bind(2, owner);
    int64_t owned = count.Step() ? count.Int(0) : 0;
    count.Reset();
    if (owned >= limits.maxObjects) return CreateOutcome::kTooMany;
    db_->Prepare(
           "INSERT INTO objects(app, class, id, owner, version, keys, updated) "
           "VALUES(?1, ?2, ?3, ?4, 1, ?5, ?6)")
        .Bind(1, app)
        .Bind(2, className)
        .Bind(3, id)
        .Bind(4, owner)
        .Bind(5, KeysText(keys))
        .Bind(6, nowMs)
        .Run();
    tx.Commit();
    version = 1;
    return CreateOutcome::kCreated;
  });
}

std::optional<ObjectRecord> SqliteStore::Object(const std::string& app,
                                                const std::string& className,
                                                const std::string& id) {
  return Locked("read object", [&]() -> std::optional<ObjectRecord> {
    auto& st = db_->Prepare(
        "SELECT owner, version, keys FROM objects WHERE app = ?1 AND class = ?2 AND id = ?3");
    st.Bind(1, app).Bind(2, className).Bind(3, id);
    if (!st.Step()) return std::nullopt;
    ObjectRecord o{className, id, st.Text(0), st.Int(1), ParseKeys(st.Text(2))};
    st.Reset();
    return o;
  });
}

SaveOutcome SqliteStore::SaveObject(const std::string& app, const std::string& owner,
                                    const std::string& className, const std::string& id,
                                    const json& keys, std::optional<int64_t> expected,
                                    const ObjectLimits& limits, int64_t nowMs, int64_t& version) {
  return Locked("save object", [&] {
    SqliteDb::Transaction tx(*db_);
    auto& st = db_->Prepare(
        "SELECT owner, version, keys FROM objects WHERE app = ?1 AND class = ?2 AND id = ?3");
    st.Bind(1, app).Bind(2, className).Bind(3, id);
    if (!st.Step()) return SaveOutcome::kNotFound;
    std::string storedOwner = st.Text(0);
    int64_t storedVersion = st.Int(1);
    json stored = ParseKeys(st.Text(2));
    st.Reset();
    if (storedOwner != owner) return SaveOutcome::kForbidden;
    if (expected && *expected != storedVersion) {
      version = storedVersion;
      return SaveOutcome::kConflict;
    }
    TypedKeys::Merge(stored, keys);
    std::string text = KeysText(stored);
    if (static_cast<int64_t>(stored.size()) > limits.maxKeys ||
        static_cast<int64_t>(text.size()) > limits.maxBytes)
      return SaveOutcome::kTooLarge;
    version = storedVersion + 1;
    db_->Prepare(
           "UPDATE objects SET keys = ?4, version = ?5, updated = ?6 "
           "WHERE app = ?1 AND class = ?2 AND id = ?3")
        .Bind(1, app)
        .Bind(2, className)
        .Bind(3, id)
        .Bind(4, text)
        .Bind(5, version)
        .Bind(6, nowMs)
        .Run();
    tx.Commit();
    return SaveOutcome::kSaved;
  });
}

ClaimOutcome SqliteStore::ClaimRequest(const std::string& app, const std::string& user,
                                       const std::string& requestId, int64_t nowMs,
                                       std::string& answer) {
  return Locked("claim request", [&] {
    SqliteDb::Transaction tx(*db_);
    auto& st = db_->Prepare(
        "SELECT answer FROM requests WHERE app = ?1 AND user = ?2 AND request_id = ?3");
    st.Bind(1, app).Bind(2, user).Bind(3, requestId);
    if (st.Step()) {
      bool answered = !st.IsNull(0);
      if (answered) answer = st.Text(0);
      st.Reset();
      return answered ? ClaimOutcome::kAnswered : ClaimOutcome::kInFlight;
    }
    st.Reset();
    db_->Prepare(
           "INSERT INTO requests(app, user, request_id, answer, created) "
           "VALUES(?1, ?2, ?3, NULL, ?4)")
        .Bind(1, app)
        .Bind(2, user)
        .Bind(3, requestId)
        .Bind(4, nowMs)
        .Run();
    tx.Commit();
    return ClaimOutcome::kClaimed;
  });
}

void SqliteStore::AnswerRequest(const std::string& app, const std::string& user,
                                const std::string& requestId, const std::string& answer) {
  Locked("answer request", [&] {
    db_->Prepare("UPDATE requests SET answer = ?4 WHERE app = ?1 AND user = ?2 AND request_id = ?3")
        .Bind(1, app)
        .Bind(2, user)
        .Bind(3, requestId)
        .Bind(4, answer)
        .Run();
  });
}

void SqliteStore::ReleaseRequest(const std::string& app, const std::string& user,
                                 const std::string& requestId) {
  Locked("release request", [&] {
    db_->Prepare(
           "DELETE FROM requests WHERE app = ?1 AND user = ?2 AND request_id = ?3 "
           "AND answer IS NULL")
        .Bind(1, app)
        .Bind(2, user)
        .Bind(3, requestId)
        .Run();
  });
}

void SqliteStore::Sweep(int64_t nowMs, int64_t requestsBeforeMs) {
  Locked("sweep", [&] {
    db_->Prepare("DELETE FROM sessions WHERE expires <= ?1").Bind(1, nowMs).Run();
    db_->Prepare("DELETE FROM requests WHERE created < ?1").Bind(1, requestsBeforeMs).Run();
    db_->Prepare("DELETE FROM board WHERE expires <= ?1").Bind(1, nowMs / 1000).Run();
  });
}

double SqliteStore::Post(const std::string& app, const std::string& statistic, int64_t day,
                         const std::string& user, double value, bool force, int64_t postedUs,
                         int64_t expiresAt, int64_t nowS) {
  (void)nowS;  // the sweep compares `expires` with the same clock
  return Locked("post score", [&] {
    SqliteDb::Transaction tx(*db_);
    db_->Prepare(force ? "INSERT INTO board(app, statistic, day, user, value, posted, expires) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                         "ON CONFLICT(app, statistic, day, user) DO UPDATE SET "
                         "value = excluded.value, posted = excluded.posted"
                       : "INSERT INTO board(app, statistic, day, user, value, posted, expires) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                         "ON CONFLICT(app, statistic, day, user) DO UPDATE SET "
                         "value = excluded.value, posted = excluded.posted "
                         "WHERE excluded.value > board.value")
        .Bind(1, app)
        .Bind(2, statistic)
        .Bind(3, day)
        .Bind(4, user)
        .Bind(5, value)
        .Bind(6, postedUs)
        .Bind(7, expiresAt)
        .Run();
    auto& st = db_->Prepare(
        "SELECT value FROM board WHERE app = ?1 AND statistic = ?2 AND day = ?3 AND user = ?4");
    st.Bind(1, app).Bind(2, statistic).Bind(3, day).Bind(4, user);
    double best = st.Step() ? st.Real(0) : value;
    st.Reset();
    tx.Commit();
    return best;
  });
}

std::vector<BoardRow> SqliteStore::Top(const std::string& app, const std::string& statistic,
                                       int64_t day, int skip, int limit) {
  return Locked("read board", [&] {
    std::vector<BoardRow> rows;
    auto& st = db_->Prepare(
        "SELECT user, value FROM board WHERE app = ?1 AND statistic = ?2 AND day = ?3 "
        "ORDER BY value DESC, posted ASC, user ASC LIMIT ?4 OFFSET ?5");
    st.Bind(1, app).Bind(2, statistic).Bind(3, day).Bind(4, int64_t{limit}).Bind(5, int64_t{skip});
    int rank = skip;
    while (st.Step()) rows.push_back({rank++, st.Text(0), st.Real(1)});
    st.Reset();
    return rows;
  });
}

std::optional<int> SqliteStore::RankOf(const std::string& app, const std::string& statistic,
                                       int64_t day, const std::string& user) {
  return Locked("read rank", [&]() -> std::optional<int> {
    auto& own = db_->Prepare(
        "SELECT value, posted FROM board WHERE app = ?1 AND statistic = ?2 AND day = ?3 "
        "AND user = ?4");
    own.Bind(1, app).Bind(2, statistic).Bind(3, day).Bind(4, user);
    if (!own.Step()) return std::nullopt;
    double value = own.Real(0);
    int64_t posted = own.Int(1);
    own.Reset();
    auto& above = db_->Prepare(
        "SELECT COUNT(*) FROM board WHERE app = ?1 AND statistic = ?2 AND day = ?3 AND "
        "(value > ?4 OR (value = ?4 AND (posted < ?5 OR (posted = ?5 AND user < ?6))))");
    above.Bind(1, app).Bind(2, statistic).Bind(3, day).Bind(4, value).Bind(5, posted).Bind(6, user);
    above.Step();
    int rank = static_cast<int>(above.Int(0));
    above.Reset();
    return rank;
  });
}

bool SqliteStore::Healthy() {
  try {
    return Locked("health", [&] {
      auto& st = db_->Prepare("SELECT 1");
      bool ok = st.Step();
      st.Reset();
      return ok;
    });
  } catch (const StoreError&) {
    return false;
  }
}

}  // namespace sbs
