/*
 * Runs each storage operation as a named prepared statement on a pooled connection. The
 * constructor connects, migrates and prepares before a connection can be leased; afterwards the
 * operations go through Exec or ExecLocked to WithConnection, which leases a connection, runs the
 * statement and gives the connection back. Races between servers are settled by the conditions
 * inside the SQL, and where a conditional write returns no row, the method reads again to learn
 * why. The pool's mutex guards only the idle list, so statements of different threads run side by
 * side.
 */
#include "PgStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "JsonLog.h"
#include "Secrets.h"

namespace sbs {

using nlohmann::json;

namespace {

// Callers pass `name` to Exec. PQprepare gets no type list, so the server infers each parameter's
// type from the SQL, helped by casts such as $5::jsonb.
struct Statement {
  const char* name;
  const char* sql;
  int params;
};

// Every statement the store runs; prepared on each connection when it opens.
const Statement kStatements[] = {
    {"user_find", "SELECT id, account_hash, keys::text FROM users WHERE app = $1 AND union_id = $2",
     2},
    {"user_insert",
     "INSERT INTO users(app, id, union_id, display_name, account_hash, keys, created) "
     "VALUES($1, $2, $3, $4, $5, '{}'::jsonb, $6) ON CONFLICT (app, union_id) DO NOTHING "
     "RETURNING id",
     6},
    {"user_get", "SELECT keys::text FROM users WHERE app = $1 AND id = $2", 2},
    {"user_get_many",
     "SELECT id, keys::text FROM users "
     "WHERE app = $1 AND id = ANY(ARRAY(SELECT jsonb_array_elements_text($2::jsonb)))",
     2},
    {"user_merge",
     "UPDATE users SET keys = keys || $3::jsonb WHERE app = $1 AND id = $2 RETURNING id", 3},
    {"session_insert",
     "INSERT INTO sessions(token_hash, app, user_id, expires) VALUES($1, $2, $3, $4)", 4},
    {"session_find",
     "SELECT app, user_id, expires FROM sessions WHERE token_hash = $1 AND expires > $2", 2},
    {"session_delete", "DELETE FROM sessions WHERE token_hash = $1", 1},
    {"object_insert",
     "INSERT INTO objects(app, class, id, owner, version, keys, updated) "
     "SELECT $1::text, $2::text, $3::text, $4::text, 1, $5::jsonb, $6::bigint "
     "WHERE (SELECT count(*) FROM objects WHERE app = $1 AND owner = $4) < $7::bigint "
     "ON CONFLICT (app, class, id) DO NOTHING RETURNING version",
     7},
    {"object_head", "SELECT owner, version FROM objects WHERE app = $1 AND class = $2 AND id = $3",
     3},
    {"object_get",
     "SELECT owner, version, keys::text FROM objects WHERE app = $1 AND class = $2 AND id = $3", 3},
    {"object_save",
     "UPDATE objects SET keys = keys || $4::jsonb, version = version + 1, updated = $7 "
     "WHERE app = $1 AND class = $2 AND id = $3 AND owner = $5 "
     "AND ($6::bigint IS NULL OR version = $6::bigint) "
     "AND (SELECT count(*) FROM jsonb_object_keys(keys || $4::jsonb)) <= $8::bigint "
     "AND octet_length((keys || $4::jsonb)::text) <= $9::bigint RETURNING version",
     9},
    {"request_claim",
     "INSERT INTO requests(app, user_id, request_id, answer, created) VALUES($1, $2, $3, NULL, $4) "
     "ON CONFLICT DO NOTHING RETURNING 1",
     4},
    {"request_get",
     "SELECT answer FROM requests WHERE app = $1 AND user_id = $2 AND request_id = $3", 3},
    {"request_answer",
     "UPDATE requests SET answer = $4 WHERE app = $1 AND user_id = $2 AND request_id = $3", 4},
    {"request_release",
     "DELETE FROM requests WHERE app = $1 AND user_id = $2 AND request_id = $3 AND answer IS NULL",
     3},
    {"sweep_sessions", "DELETE FROM sessions WHERE expires <= $1", 1},
    {"sweep_requests", "DELETE FROM requests WHERE created < $1", 1},
    {"health", "SELECT 1", 0},
    // Held until the transaction ends: creates of one owner wait for each other.
    {"owner_lock", "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", 1},
};

// Strict: invalid UTF-8 throws here instead of being stored in a changed form.
std::string Text(const json& j) {
  return j.dump(-1, ' ', false, json::error_handler_t::strict);
}

// NULL, text that does not parse and JSON of another kind all end in the same StoreError: with
// exceptions off, a failed parse gives a discarded value, which is not an object either.
json Keys(const std::optional<std::string>& text) {
  json j = text ? json::parse(*text, nullptr, false) : json();
  if (!j.is_object()) throw StoreError("a stored key set is not a JSON object");
  return j;
}

int64_t Int(const std::optional<std::string>& s) {
  if (!s) throw StoreError("an unexpected NULL");
  return std::stoll(*s);
}

// Takes SQL without parameters. PQexec accepts several statements in one text, which a migration
// file may need. `error` is written only on failure.
bool Exec(PGconn* c, const std::string& sql, std::string& error) {
  PGresult* r = PQexec(c, sql.c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  if (!ok) error = PQerrorMessage(c);
  PQclear(r);
  return ok;
}

}  // namespace

PgStore::PgStore(const std::string& conninfo, int connections, const std::string& migrationsDir,
                 JsonLog& log)
    : conninfo_(conninfo), log_(log) {
  try {
    PGconn* first = Connect();
    all_.push_back(first);
    // Migrating comes before preparing, because PostgreSQL checks a statement against the existing
    // tables when it is prepared.
    Migrate(first, migrationsDir);
    std::string error;
    for (auto& s : kStatements) {
      PGresult* r = PQprepare(first, s.name, s.sql, s.params, nullptr);
      bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      if (!ok)
        throw StoreError(std::string("cannot prepare ") + s.name + ": " + PQerrorMessage(first));
    }
    idle_.push_back(first);
    // Starts at 1 because the first connection is in the pool already; a `connections` of 0 still
    // gives a pool of one.
    for (int i = 1; i < connections; ++i) {
      PGconn* c = Connect();
      all_.push_back(c);
      for (auto& s : kStatements) PQclear(PQprepare(c, s.name, s.sql, s.params, nullptr));
      idle_.push_back(c);
    }
  } catch (...) {
    // The destructor does not run when a constructor throws, so the connections opened so far are
    // closed here. Each is put in all_ before it is migrated or prepared.
    for (PGconn* c : all_) PQfinish(c);
    throw;
  }
}

PgStore::~PgStore() {
  // all_ also holds the leased connections, so no operation may still be running.
  for (PGconn* c : all_) PQfinish(c);
}

PGconn* PgStore::Connect() {
  PGconn* c = PQconnectdb(conninfo_.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    // The message belongs to the connection, so it is copied before PQfinish frees it.
    std::string why = PQerrorMessage(c);
    PQfinish(c);
    throw StoreError("cannot connect to PostgreSQL: " + why);
  }
  PQsetNoticeProcessor(
      c, [](void*, const char*) {}, nullptr);  // "already exists" notices
  return c;
}

// Applies each .sql file not yet named in schema_migrations, in one transaction with the row that
// names it, so that a file is applied and noted or neither. A file must therefore not commit by
// itself, nor hold statements that PostgreSQL refuses inside a transaction block.
void PgStore::Migrate(PGconn* c, const std::string& dir) {
  std::string error;
  // This lock belongs to the session, not to a transaction: it outlasts each file's COMMIT or
  // ROLLBACK, and a second server waits here until the first has finished and then finds the files
  // noted.
  if (!::sbs::Exec(c, "SELECT pg_advisory_lock(7312001)", error))
    throw StoreError("migration lock: " + error);
  auto unlock = [&] { ::sbs::Exec(c, "SELECT pg_advisory_unlock(7312001)", error); };
  if (!::sbs::Exec(c,
                   "CREATE TABLE IF NOT EXISTS schema_migrations(name TEXT PRIMARY KEY, "
                   "applied BIGINT NOT NULL)",
                   error)) {
    unlock();
    throw StoreError("migrations table: " + error);
  }
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // A folder that cannot be opened gives an end iterator and sets `ec`, so the loop is skipped and
  // the check below throws. An empty folder is no error.
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".sql") files.push_back(e.path());
  if (ec) {
    unlock();
    throw StoreError("cannot read the migrations folder " + dir + ": " + ec.message());
  }
  // Names are compared as text, so their numbers need equal width: 10_b.sql would run before
  // 9_a.sql.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    std::string name = f.filename().string();
    const char* params[] = {name.c_str()};
    PGresult* r = PQexecParams(c, "SELECT 1 FROM schema_migrations WHERE name = $1", 1, nullptr,
                               params, nullptr, nullptr, 0);
    bool done = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    PQclear(r);
    if (done) continue;
    std::ifstream in(f);
    std::stringstream sql;
    sql << in.rdbuf();
    std::string stamp = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
    const char* insert[] = {name.c_str(), stamp.c_str()};
    // The chain stops at the first failure, whose message stays in `error`.
    bool ok = ::sbs::Exec(c, "BEGIN", error) && ::sbs::Exec(c, sql.str(), error);
    if (ok) {
      PGresult* ins = PQexecParams(c, "INSERT INTO schema_migrations(name, applied) VALUES($1, $2)",
                                   2, nullptr, insert, nullptr, nullptr, 0);
      ok = PQresultStatus(ins) == PGRES_COMMAND_OK;
      if (!ok) error = PQerrorMessage(c);
      PQclear(ins);
    }
    ok = ok && ::sbs::Exec(c, "COMMIT", error);
    if (!ok) {
      // A string of its own, so that a failing ROLLBACK cannot overwrite the reason thrown below.
      std::string ignored;
      ::sbs::Exec(c, "ROLLBACK", ignored);
      unlock();
      throw StoreError("migration " + name + " failed: " + error);
    }
    log_.Info("migration applied", {{"name", name}});
  }
  unlock();
}

namespace {

// Runs the prepared statement `name` on `c`; throws StoreError when it fails.
PgStore::Rows Run(PGconn* c, const char* name,
                  const std::vector<std::optional<std::string>>& params) {
  // These pointers borrow the texts in `params`, which outlive the call; a null pointer is sent as
  // SQL NULL.
  std::vector<const char*> values;
  for (auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGresult* r =
      PQexecPrepared(c, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
  ExecStatusType st = PQresultStatus(r);
  // A write without RETURNING ends in PGRES_COMMAND_OK and yields no rows. Callers can therefore
  // tell whether a write took effect only where its SQL has RETURNING.
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    std::string why = PQerrorMessage(c);
    PQclear(r);
    throw StoreError(std::string(name) + ": " + why);
  }
  PgStore::Rows rows;
  for (int i = 0; i < PQntuples(r); ++i) {
    auto& row = rows.emplace_back();
    // PQgetvalue gives an empty string for NULL, so PQgetisnull is asked first to keep the two
    // apart.
    for (int j = 0; j < PQnfields(r); ++j)
      row.push_back(PQgetisnull(r, i, j) ? std::nullopt
                                         : std::optional<std::string>(PQgetvalue(r, i, j)));
  }
  PQclear(r);
  return rows;
}

}  // namespace

PgStore::Rows PgStore::Exec(const char* name,
                            const std::vector<std::optional<std::string>>& params) {
  return WithConnection([&](PGconn* c) { return Run(c, name, params); });
}

PgStore::Rows PgStore::ExecLocked(const std::string& lockKey, const char* name,
                                  const std::vector<std::optional<std::string>>& params) {
  return WithConnection([&](PGconn* c) {
    std::string error;
    if (!sbs::Exec(c, "BEGIN", error)) throw StoreError("BEGIN: " + error);
    try {
      // The lock needs a statement of its own. Under READ COMMITTED, PostgreSQL's default, each
      // statement gets a fresh snapshot, so the next one sees what the lock's previous holder
      // committed. Two keys with the same hash merely wait for each other.
      Run(c, "owner_lock", {lockKey});
      Rows rows = Run(c, name, params);
      if (!sbs::Exec(c, "COMMIT", error)) throw StoreError("COMMIT: " + error);
      return rows;
    } catch (...) {
      // The connection returns to the pool after this, so it must not be left inside an open
      // transaction.
      std::string ignored;
      sbs::Exec(c, "ROLLBACK", ignored);  // a broken connection is mended when next leased
      throw;
    }
  });
}

// `f` runs without the pool's mutex. It must not lease again: in a pool of one, the inner call
// would wait five seconds and throw.
template <class F>
PgStore::Rows PgStore::WithConnection(F&& f) {
  PGconn* c = nullptr;
  {
    std::unique_lock lock(m_);
    if (!freed_.wait_for(lock, std::chrono::seconds(5), [this] { return !idle_.empty(); }))
      throw StoreError("no PostgreSQL connection is free");
    c = idle_.back();
    idle_.pop_back();
  }
  // Gives the connection back on every way out, also when the reconnect below or `f` throws. A
  // broken one goes back as well, to be reset by a later lease.
  struct Return {
    PgStore& s;
    PGconn* c;
    ~Return() {
      {
        std::lock_guard lock(s.m_);
        s.idle_.push_back(c);
      }
      s.freed_.notify_one();
    }
  } back{*this, c};

  // PQstatus reports what the last call found and does not ask the server. The statement that
  // meets a dropped connection therefore fails to its caller, and the next lease of that
  // connection resets it. Prepared statements end with the server's session, so they are made
  // anew.
  if (PQstatus(c) != CONNECTION_OK) {  // the server went away: reconnect, prepare again
    PQreset(c);
    if (PQstatus(c) != CONNECTION_OK) throw StoreError("PostgreSQL is unreachable");
    for (auto& s : kStatements) PQclear(PQprepare(c, s.name, s.sql, s.params, nullptr));
  }
  return f(c);
}

LoginOutcome PgStore::Login(const std::string& app, const std::string& unionId,
                            const std::string& displayName, const std::string& accountHash,
                            int64_t nowMs, bool mayCreate, UserRecord& out) {
  // The second round serves a lost race: the find saw nobody, the insert met a user created
  // meanwhile, and the next find reads that user.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Rows found = Exec("user_find", {app, unionId});
    if (!found.empty()) {
      // `out` stays untouched for a wrong account token, as it does for kNotCreated.
      if (!Secrets::SameHash(found[0][1].value_or(""), accountHash))
        return LoginOutcome::kWrongAccountToken;
      out.id = found[0][0].value_or("");
      out.keys = Keys(found[0][2]);
      return LoginOutcome::kOk;
    }
    if (!mayCreate) return LoginOutcome::kNotCreated;
    std::string id = Secrets::RandomToken().substr(0, 32);
    Rows made =
        Exec("user_insert", {app, id, unionId, displayName, accountHash, std::to_string(nowMs)});
    // RETURNING gives a row only when the insert took place; an existing (app, union_id) gives
    // none.
    if (!made.empty()) {
      out.id = id;
      out.keys = json::object();
      return LoginOutcome::kCreated;
    }
    // Another server created the user at the same moment: read it.
  }
  throw StoreError("the user could neither be found nor created");
}

void PgStore::CreateSession(const std::string& tokenHash, const SessionRecord& s) {
  // The row comes first: if this throws, no copy is made. If PutSession throws, the caller gets
  // the error although the row is stored.
  Exec("session_insert", {tokenHash, s.app, s.user, std::to_string(s.expiresAtMs)});
  if (sessionCopy_) {
    int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    sessionCopy_->PutSession(tokenHash, s, nowMs);
  }
}

// An expired session reads as missing even before Sweep deletes it. The bounds agree: one that
// expires exactly at nowMs is not found here and is deleted there.
std::optional<SessionRecord> PgStore::FindSession(const std::string& tokenHash, int64_t nowMs) {
  Rows r = Exec("session_find", {tokenHash, std::to_string(nowMs)});
  if (r.empty()) return std::nullopt;
  return SessionRecord{r[0][0].value_or(""), r[0][1].value_or(""), Int(r[0][2])};
}

void PgStore::DeleteSession(const std::string& tokenHash) {
  if (sessionCopy_) sessionCopy_->DropSession(tokenHash);  // first: it must not outlive the row
  Exec("session_delete", {tokenHash});
}

std::optional<UserRecord> PgStore::User(const std::string& app, const std::string& id) {
  Rows r = Exec("user_get", {app, id});
  if (r.empty()) return std::nullopt;
  return UserRecord{id, Keys(r[0][0])};
}

// The ids travel as one JSON array that the SQL unpacks, so a single prepared statement serves
// lists of different lengths. Unknown ids are left out, repeated ids do not repeat a row, and the
// order is the database's, so callers must match the results by id.
std::vector<UserRecord> PgStore::Users(const std::string& app,
                                       const std::vector<std::string>& ids) {
  std::vector<UserRecord> out;
  if (ids.empty()) return out;
  for (auto& row : Exec("user_get_many", {app, Text(json(ids))})) {
    if (!row[0]) throw StoreError("a user without an id");
    out.push_back(UserRecord{*row[0], Keys(row[1])});
  }
  return out;
}

// The merge works on the top level only: {"a":1,"b":2} saved with {"b":3} becomes {"a":1,"b":3},
// and a nested object is replaced whole. False means that no such user exists.
bool PgStore::SaveUserKeys(const std::string& app, const std::string& id, const json& keys) {
  return !Exec("user_merge", {app, id, Text(keys)}).empty();
}

CreateOutcome PgStore::CreateObject(const std::string& app, const std::string& owner,
                                    const std::string& className, const std::string& id,
                                    const json& keys, const ObjectLimits& limits, int64_t nowMs,
                                    int64_t& version) {
  // The count and the insert under the owner's lock, so that creates at once (on any server)
  // cannot all see the count below the quota.
  Rows made = ExecLocked(app + "/" + owner, "object_insert",
                         {app, className, id, owner, Text(keys), std::to_string(nowMs),
                          std::to_string(limits.maxObjects)});
  if (!made.empty()) {
    // The insert itself writes version 1, so nothing needs to be read back.
    version = 1;
    return CreateOutcome::kCreated;
  }
  // No row means that the id is taken or the quota is full: with maxObjects 3 and 3 objects owned,
  // 3 < 3 fails. An id found here is reported as existing even if the quota is full too.
  Rows head = Exec("object_head", {app, className, id});
  if (head.empty()) return CreateOutcome::kTooMany;  // not inserted, and not taken
  version = Int(head[0][1]);
  return head[0][0].value_or("") == owner ? CreateOutcome::kExistsOwn : CreateOutcome::kExistsOther;
}

std::optional<ObjectRecord> PgStore::Object(const std::string& app, const std::string& className,
                                            const std::string& id) {
  Rows r = Exec("object_get", {app, className, id});
  if (r.empty()) return std::nullopt;
  return ObjectRecord{className, id, r[0][0].value_or(""), Int(r[0][1]), Keys(r[0][2])};
}

// Owner, version and limits are tested in the UPDATE itself, the limits on the merged keys. Of two
// saves that both expect version 4, the second waits for the first one's row lock, is tested again
// against version 5 and changes nothing.
SaveOutcome PgStore::SaveObject(const std::string& app, const std::string& owner,
                                const std::string& className, const std::string& id,
                                const json& keys, std::optional<int64_t> expected,
                                const ObjectLimits& limits, int64_t nowMs, int64_t& version) {
  // Left empty, this is sent as NULL, which turns off the SQL's version test.
  std::optional<std::string> exp;
  if (expected) exp = std::to_string(*expected);
  Rows saved =
      Exec("object_save", {app, className, id, Text(keys), owner, exp, std::to_string(nowMs),
                           std::to_string(limits.maxKeys), std::to_string(limits.maxBytes)});
  if (!saved.empty()) {
    version = Int(saved[0][0]);
    return SaveOutcome::kSaved;
  }
  // Finds out why nothing was saved, in the order missing, foreign, too large, conflict. With 4
  // expected and 5 read, the answer is kConflict and `version` is 5, from which the caller can go
  // on.
  Rows head = Exec("object_head", {app, className, id});
  if (head.empty()) return SaveOutcome::kNotFound;
  if (head[0][0].value_or("") != owner) return SaveOutcome::kForbidden;
  version = Int(head[0][1]);
  // The owner's save at the expected version was not made: the keys would pass the limits.
  if (!expected || *expected == version) return SaveOutcome::kTooLarge;
  return SaveOutcome::kConflict;
}

// The first caller inserts a row with a NULL answer and owns the request, which it then ends with
// AnswerRequest or ReleaseRequest. A repeat inserts nothing and reads that row: NULL means still
// in flight, a text is the stored answer. `answer` is written only for kAnswered.
ClaimOutcome PgStore::ClaimRequest(const std::string& app, const std::string& user,
                                   const std::string& requestId, int64_t nowMs,
                                   std::string& answer) {
  if (!Exec("request_claim", {app, user, requestId, std::to_string(nowMs)}).empty())
    return ClaimOutcome::kClaimed;
  Rows r = Exec("request_get", {app, user, requestId});
  if (r.empty() || !r[0][0]) return ClaimOutcome::kInFlight;  // (or released just now)
  answer = *r[0][0];
  return ClaimOutcome::kAnswered;
}

// Needs an earlier claim: without its row the UPDATE matches nothing, and no error is raised.
void PgStore::AnswerRequest(const std::string& app, const std::string& user,
                            const std::string& requestId, const std::string& answer) {
  Exec("request_answer", {app, user, requestId, answer});
}

// Removes only a claim without an answer, so that the id can be claimed again; an answered one
// stays for repeats.
void PgStore::ReleaseRequest(const std::string& app, const std::string& user,
                             const std::string& requestId) {
  Exec("request_release", {app, user, requestId});
}

// Requests go by age, answered or not. Once its row is gone, a repeated id is claimed as new, so
// requestsBeforeMs decides how long repeats are recognized.
void PgStore::Sweep(int64_t nowMs, int64_t requestsBeforeMs) {
  Exec("sweep_sessions", {std::to_string(nowMs)});
  Exec("sweep_requests", {std::to_string(requestsBeforeMs)});
}

// Uses the pool like other calls, so it may wait up to five seconds and is also false when no
// connection comes free.
bool PgStore::Healthy() {
  try {
    return !Exec("health", {}).empty();
  } catch (const StoreError&) {
    return false;
  }
}

}  // namespace sbs
