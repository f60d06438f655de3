#pragma once
// Storage on PostgreSQL: users, sessions, objects and request answers. A pool of connections,
// each with the server's statements prepared once; every value travels as a parameter. The
// migrations in the migrations folder (NNN_name.sql, in name order) are applied at start,
// each once, under an advisory lock so several servers can start together. Key sets are
// JSONB: a save merges the given keys in one UPDATE, so concurrent saves never lose a key.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "SessionCopy.h"
#include "Store.h"

typedef struct pg_conn PGconn;

namespace sbs {

class JsonLog;

class PgStore : public Store {
 public:
  // Throws StoreError when the database cannot be reached or a migration fails.
  PgStore(const std::string& conninfo, int connections, const std::string& migrationsDir,
          JsonLog& log);
  ~PgStore() override;
  // Sessions are also written to and dropped from `copy` (which must outlive the store);
  // lookups stay here.
  void UseSessionCopy(SessionCopy* copy) { sessionCopy_ = copy; }

  LoginOutcome Login(const std::string& app, const std::string& unionId,
                     const std::string& displayName, const std::string& accountHash, int64_t nowMs,
                     bool mayCreate, UserRecord& out) override;
  void CreateSession(const std::string& tokenHash, const SessionRecord& s) override;
  std::optional<SessionRecord> FindSession(const std::string& tokenHash, int64_t nowMs) override;
  void DeleteSession(const std::string& tokenHash) override;
  std::optional<UserRecord> User(const std::string& app, const std::string& id) override;
  std::vector<UserRecord> Users(const std::string& app,
                                const std::vector<std::string>& ids) override;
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
  bool Healthy() override;

  // Rows of one statement's answer, as texts (nullopt for NULL).
  using Rows = std::vector<std::vector<std::optional<std::string>>>;

 private:
  PGconn* Connect();
  void Migrate(PGconn* c, const std::string& dir);
  // Runs the prepared statement `name` on a pooled connection.
  Rows Exec(const char* name, const std::vector<std::optional<std::string>>& params);
  // The same in a transaction of its own that first takes the advisory lock of `lockKey`, so
  // that statements of one key run one after another (each seeing the others' commits).
  Rows ExecLocked(const std::string& lockKey, const char* name,
                  const std::vector<std::optional<std::string>>& params);
  // Calls `f` with a pooled connection (reconnected and prepared again when it was lost).
  template <class F>
  Rows WithConnection(F&& f);

  std::string conninfo_;
  JsonLog& log_;
  std::mutex m_;
  std::condition_variable freed_;
  std::vector<PGconn*> all_, idle_;
  SessionCopy* sessionCopy_ = nullptr;
};

}  // namespace sbs
