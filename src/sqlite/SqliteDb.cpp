/*
 * Wraps one SQLite connection so that every failing call surfaces as a SqliteError carrying the
 * result code, message and OS error. SQL goes through Prepare, which hands out a cached statement
 * to bind, step and read, or through Exec for text without inputs. The statements borrow the
 * connection, so they must be finalized before it closes. A Transaction object brackets several
 * writes and undoes them when its scope ends without a commit.
 */
#include "sqlite/SqliteDb.h"

#include <sqlite3.h>

#include <cstdio>

namespace sqlite {

SqliteDb::Statement::Statement(SqliteDb& db, const std::string& sql) : db_(db) {
  int rc = sqlite3_prepare_v2(db.db_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) db.Fail(rc, "prepare");
}

SqliteDb::Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

SqliteDb::Statement& SqliteDb::Statement::Bind(int index, const std::string& v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so v may be a temporary; the explicit length
  // keeps embedded zero bytes.
  int rc = sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) db_.Fail(rc, "bind");
  return *this;
}

SqliteDb::Statement& SqliteDb::Statement::Bind(int index, int64_t v) {
  int rc = sqlite3_bind_int64(stmt_, index, v);
  if (rc != SQLITE_OK) db_.Fail(rc, "bind");
  return *this;
}

SqliteDb::Statement& SqliteDb::Statement::Bind(int index, double v) {
  int rc = sqlite3_bind_double(stmt_, index, v);
  if (rc != SQLITE_OK) db_.Fail(rc, "bind");
  return *this;
}

bool SqliteDb::Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The reset ends the failed execution and its locks, and SQLite keeps the error text for Fail to
  // read.
  sqlite3_reset(stmt_);
  db_.Fail(rc, "step");
}

void SqliteDb::Statement::Run() {
  while (Step()) {
  }
}

bool SqliteDb::Statement::IsNull(int col) const {
  return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

bool SqliteDb::Statement::IsInteger(int col) const {
  return sqlite3_column_type(stmt_, col) == SQLITE_INTEGER;
}

std::string SqliteDb::Statement::Text(int col) const {
  // Text comes first because it may convert the value to UTF-8, and the byte count must describe
  // the converted form. NULL gives an empty string, which only IsNull tells apart.
  const unsigned char* t = sqlite3_column_text(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n)) : std::string();
}

int64_t SqliteDb::Statement::Int(int col) const {
  return sqlite3_column_int64(stmt_, col);
}
double SqliteDb::Statement::Real(int col) const {
  return sqlite3_column_double(stmt_, col);
}

void SqliteDb::Statement::Reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps bound values; without this, a parameter left unbound would reuse the
  // previous call's value instead of NULL.
  sqlite3_clear_bindings(stmt_);
}

namespace {

// A file path as a "file:" URI (the characters that mean something in one escaped).
std::string FileUri(const std::string& path, const char* query) {
  std::string out = "file:";
  for (char c : path) {
    // With the query "immutable=1", "a#1?.db" becomes "file:a%231%3F.db?immutable=1".
    if (c == '%' || c == '?' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "?" + query;
}

}  // namespace

SqliteDb::SqliteDb(const std::string& path, int busyTimeoutMs, Mode mode) {
  int flags = SQLITE_OPEN_NOMUTEX;
  std::string name = path;
  if (mode == Mode::Frozen) {
    flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    name = FileUri(path, "immutable=1");
  } else {
    flags |= SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
  }
  int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle. Its details must be read before the close, and
    // the close must happen here because a throwing constructor never reaches the destructor.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    const int sysErrno = db_ ? sqlite3_system_errno(db_) : 0;
    if (db_) rc = sqlite3_extended_errcode(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(rc, "cannot open " + path + ": " + msg, sysErrno);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyTimeoutMs);
}

void SqliteDb::UseWal() {
  // Call this outside a transaction: SQLite cannot enter WAL inside one and ignores the
  // foreign_keys change there.
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=NORMAL");
  Exec("PRAGMA foreign_keys=ON");
}

std::string SqliteDb::QuickCheck() {
  Statement st(*this, "PRAGMA quick_check(1)");
  return st.Step() ? st.Text(0) : std::string("no answer");
}

SqliteDb::~SqliteDb() {
  cache_.clear();  // statements first
  sqlite3_close(db_);
}

SqliteDb::Statement& SqliteDb::Prepare(const std::string& sql) {
  // The same SQL text yields the same Statement, so preparing it again while its rows are being
  // read restarts it.
  auto& slot = cache_[sql];
  if (!slot) slot = std::make_unique<Statement>(*this, sql);
  slot->Reset();
  return *slot;
}

void SqliteDb::ResetStatements() {
  for (auto& [sql, st] : cache_) st->Reset();
}

void SqliteDb::Exec(const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw SqliteError(sqlite3_extended_errcode(db_), msg, sqlite3_system_errno(db_));
  }
}

int64_t SqliteDb::Changes() const {
  return sqlite3_changes(db_);
}

bool SqliteDb::ReadOnly() const {
  return sqlite3_db_readonly(db_, "main") == 1;
}

void SqliteDb::Fail(int rc, const std::string& context) const {
  throw SqliteError(rc, context + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)),
                    db_ ? sqlite3_system_errno(db_) : 0);
}

SqliteDb::Transaction::Transaction(SqliteDb& db) : db_(db) {
  db_.Exec("BEGIN IMMEDIATE");
}

SqliteDb::Transaction::~Transaction() {
  if (done_) return;
  try {
    db_.Exec("ROLLBACK");
  } catch (...) {  // the transaction may already be gone (the error rolled it back)
  }
}

void SqliteDb::Transaction::Commit() {
  db_.Exec("COMMIT");
  // Set only after COMMIT succeeds, so a commit that throws still leads to the rollback.
  done_ = true;
}

}  // namespace sqlite
