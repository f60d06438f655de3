#pragma once
// A small RAII layer over one SQLite connection: prepared statements (cached by their SQL
// text), typed binds and columns, and transactions. Errors throw SqliteError; callers catch
// them at the edge of a job and turn them into Error values. One thread uses a connection.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what, int sysErrno = 0)
      : std::runtime_error(what), code_(code), sysErrno_(sysErrno) {}
  int Code() const { return code_; }          // SQLite's extended result code
  int SysErrno() const { return sysErrno_; }  // the OS error behind it, 0 when none is known

 private:
  int code_;
  int sysErrno_;
};

class SqliteDb {
 public:
  class Statement {
   public:
    Statement(SqliteDb& db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& Bind(int index, const std::string& v);  // indices from 1
    Statement& Bind(int index, int64_t v);
    Statement& Bind(int index, double v);
    bool Step();  // true: a row is ready; false: done
    void Run();   // steps to the end
    bool IsNull(int col) const;
    bool IsInteger(int col) const;
    std::string Text(int col) const;
    int64_t Int(int col) const;
    double Real(int col) const;
    void Reset();  // clears binds, ready for the next use

   private:
    SqliteDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
  };

  enum class Mode {
    Existing,  // read and write an existing file (read only when the file cannot be written)
    Create,    // the same, creating the file when it is missing
    Frozen,    // read only, taking the file as unchangeable (a read-only disk: no -shm file)
  };
  // Opens the file with a busy timeout for other processes and extended result codes. Writes
  // nothing by itself. Throws on failure.
  SqliteDb(const std::string& path, int busyTimeoutMs, Mode mode);
  SqliteDb(const std::string& path, int busyTimeoutMs, bool create)
      : SqliteDb(path, busyTimeoutMs, create ? Mode::Create : Mode::Existing) {}
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // A cached statement, reset and ready for binds.
  Statement& Prepare(const std::string& sql);
  // Write-ahead logging, normal sync, foreign keys.
  void UseWal();
  // "ok", or SQLite's first complaint about the file's structure (reads every page).
  std::string QuickCheck();
  // Resets every cached statement. A statement left on a row keeps a read of the file open, and
  // once another connection has written, this one's writes would then fail as busy.
  void ResetStatements();
  // Runs fixed SQL without inputs (schema, pragmas, transaction control).
  void Exec(const std::string& sql);
  int64_t Changes() const;
  bool ReadOnly() const;  // the file could only be opened for reading

  [[noreturn]] void Fail(int rc, const std::string& context) const;

  // BEGIN IMMEDIATE on construction (takes the write lock at once, so two writers wait for each
  // other instead of failing half-way); ROLLBACK unless Commit() was called.
  class Transaction {
   public:
    explicit Transaction(SqliteDb& db);
    ~Transaction();
    void Commit();

   private:
    SqliteDb& db_;
    bool done_ = false;
  };

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, std::unique_ptr<Statement>> cache_;
};

}  // namespace sqlite
