#pragma once
// Single-machine storage: users, sessions, objects, request answers and the daily boards in
// one SQLite file (WAL mode). One connection behind a lock: every method is one transaction,
// so two requests never see each other half-done.

#include <memory>
#include <mutex>
#include <string>

#include "Board.h"
#include "Store.h"

namespace eng {
class SqliteDb;
}

namespace sbs {

class SqliteStore : public Store, public Board {
 public:
  explicit SqliteStore(const std::string& path);  // throws StoreError when it cannot open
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

 private:
  template <class F>
  auto Locked(const char* what, F&& f) -> decltype(f());
  std::mutex m_;
  std::unique_ptr<eng::SqliteDb> db_;
};

}  // namespace sbs
