#pragma once
// Where the server keeps apps' users, sessions, objects and the answers of idempotent
// requests. Keys are JSON objects of typed values ({"name": {"type", "value"}}), already
// checked by values::CheckKeysJson (values/ValueJson.h). Every method may throw StoreError (the
// store is unreachable or failed); the API answers that with 503 and changes nothing else.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sbs {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct UserRecord {
  std::string id;
  nlohmann::json keys = nlohmann::json::object();
};

struct SessionRecord {
  std::string app, user;
  int64_t expiresAtMs = 0;
};

struct ObjectRecord {
  std::string className, id, owner;
  int64_t version = 0;
  nlohmann::json keys = nlohmann::json::object();
};

// kCreated: a new user; kNotCreated: none existed and `mayCreate` was false.
enum class LoginOutcome { kOk, kCreated, kNotCreated, kWrongAccountToken };
// kTooLarge: the object's keys, with the given ones set, would pass the limits.
enum class SaveOutcome { kSaved, kNotFound, kForbidden, kConflict, kTooLarge };
// kTooMany: the owner already has `maxObjects` objects.
enum class CreateOutcome { kCreated, kExistsOwn, kExistsOther, kTooMany };

// A player's share of the store. Bytes are those of the keys as stored JSON text.
struct ObjectLimits {
  int64_t maxObjects = 0;  // per player, all classes
  int64_t maxBytes = 0;    // per object
  int64_t maxKeys = 0;     // per object
};
enum class ClaimOutcome { kClaimed, kAnswered, kInFlight };

class Store {
 public:
  virtual ~Store() = default;

  // The user bound to (app, unionId), created on first use (when `mayCreate`) and bound to
  // `accountHash`; a later login must present the same account token.
  virtual LoginOutcome Login(const std::string& app, const std::string& unionId,
                             const std::string& displayName, const std::string& accountHash,
                             int64_t nowMs, bool mayCreate, UserRecord& out) = 0;
  virtual void CreateSession(const std::string& tokenHash, const SessionRecord& s) = 0;
  virtual std::optional<SessionRecord> FindSession(const std::string& tokenHash, int64_t nowMs) = 0;
  virtual void DeleteSession(const std::string& tokenHash) = 0;

  virtual std::optional<UserRecord> User(const std::string& app, const std::string& id) = 0;
  // The users of `ids` that exist, in any order (a leaderboard page's names in one query
  // where the store can).
  virtual std::vector<UserRecord> Users(const std::string& app,
                                        const std::vector<std::string>& ids) {
    std::vector<UserRecord> out;
    for (auto& id : ids)
      if (auto u = User(app, id)) out.push_back(std::move(*u));
    return out;
  }
  // Sets the given keys of the user (others stay); false when there is no such user.
  virtual bool SaveUserKeys(const std::string& app, const std::string& id,
                            const nlohmann::json& keys) = 0;

  // Creates the object `id` at version 1. An id already taken is kExistsOwn when `owner`
  // made it (a retried create: `version` is its current version) or kExistsOther; a new
  // one past `limits.maxObjects` of the owner is kTooMany.
  virtual CreateOutcome CreateObject(const std::string& app, const std::string& owner,
                                     const std::string& className, const std::string& id,
                                     const nlohmann::json& keys, const ObjectLimits& limits,
                                     int64_t nowMs, int64_t& version) = 0;
  virtual std::optional<ObjectRecord> Object(const std::string& app, const std::string& className,
                                             const std::string& id) = 0;
  // Sets the given keys when `owner` owns the object and (when given) its version is
  // `expected`, and the merged keys stay within `limits`; the version then goes up by one
  // into `version`.
  virtual SaveOutcome SaveObject(const std::string& app, const std::string& owner,
                                 const std::string& className, const std::string& id,
                                 const nlohmann::json& keys, std::optional<int64_t> expected,
                                 const ObjectLimits& limits, int64_t nowMs, int64_t& version) = 0;

  // Idempotent requests: the first claim of (app, user, requestId) wins; its answer is kept
  // for later claims (`answer` is filled for kAnswered).
  virtual ClaimOutcome ClaimRequest(const std::string& app, const std::string& user,
                                    const std::string& requestId, int64_t nowMs,
                                    std::string& answer) = 0;
  virtual void AnswerRequest(const std::string& app, const std::string& user,
                             const std::string& requestId, const std::string& answer) = 0;
  virtual void ReleaseRequest(const std::string& app, const std::string& user,
                              const std::string& requestId) = 0;

  // Drops expired sessions and request answers older than `requestsBeforeMs`.
  virtual void Sweep(int64_t nowMs, int64_t requestsBeforeMs) = 0;
  virtual bool Healthy() = 0;
};

}  // namespace sbs
