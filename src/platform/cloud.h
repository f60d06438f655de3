#pragma once
// The cloud backend: an object store (objects of named classes with typed keys), a user
// service (the signed-in user and its keys) and a leaderboard service (per-user statistics).
// Every call returns at once; its result arrives as an Async that a Task co_awaits. Failures are
// values (Error with a code and a message).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "platform/task.h"

namespace eng {

// A stored value: string, 32-bit integer, date, or list of 32-bit integers.
using CloudValue = std::variant<std::string, int32_t, DateTime, std::vector<int32_t>>;

// Keys of an object or a user. `dirty` lists the keys set since the last save: a save sends
// only those, so other keys of the stored object stay as they are.
class CloudRecord {
 public:
  const CloudValue* Get(const std::string& key) const {
    auto it = keys.find(key);
    return it == keys.end() ? nullptr : &it->second;
  }
  void Set(const std::string& key, CloudValue v) {
    keys[key] = std::move(v);
    dirty.push_back(key);
  }
  std::map<std::string, CloudValue> keys;
  std::vector<std::string> dirty;
  // Keys that are stored but whose value does not fit its type (edited or damaged data), with
  // their stored text: not in `keys`, yet not absent either, so a reader can tell them apart.
  std::map<std::string, std::string> unreadable;
};

// An object of a class. A new object has an empty id until its first save.
struct CloudObject : CloudRecord {
  std::string className;
  std::string id;
};

// The signed-in user of the user service (class "_User").
struct CloudUser : CloudRecord {
  std::string id;
};

struct LeaderboardRow {
  int rank = 0;  // from 0
  std::string userId;
  std::map<std::string, CloudValue> userKeys;  // the included keys
  double value = 0;
};

struct CloudCredentials {
  std::string clientId;
  std::string clientToken;  // a secret: never logged or shown
  std::string serverUrl;
};

// Error codes of the cloud services.
enum : int {
  kCloudErrorStorage = 1,        // the local store failed (locking, I/O, anything else)
  kCloudErrorDamaged = 3,        // the local store's file is damaged and is left as it is;
                                 // the error's message is the path of that file
  kCloudErrorDiskFull = 4,       // the local store cannot write: no space left on the disk
  kCloudErrorReadOnly = 5,       // the local store cannot write: its folder or file is read-only
  kCloudErrorNotFound = 101,     // no object with that class and id
  kCloudErrorNotSignedIn = 211,  // nobody is signed in
  kCloudErrorBadRequest = 400,   // an argument the service cannot accept
  kCloudErrorClosed = 503,       // the service is shutting down
  // answers of a remote backend
  kCloudErrorNetwork = 2,        // the server cannot be reached, or did not answer in time
  kCloudErrorForbidden = 403,    // the request is not allowed for this player or app
  kCloudErrorConflict = 409,     // the object changed since it was read
  kCloudErrorRateLimited = 429,  // too many requests; try again later
  kCloudErrorServer = 500,       // the server failed or gave an answer that cannot be read
};

class Cloud {
 public:
  virtual ~Cloud() = default;

  // set-up with the active credential set
  virtual void Initialize(const CloudCredentials& c) = 0;

  // user service
  virtual Async<Result<CloudUser>> CurrentUser() = 0;  // error when nobody is signed in
  // Signs in (or creates) the user bound to a platform account.
  virtual Async<Result<CloudUser>> LoginWithAccount(const std::string& unionId,
                                                    const std::string& displayName) = 0;
  virtual Async<Status> SaveUser(CloudUser& user) = 0;  // sends user.dirty, then clears it
  virtual Async<Status> LogOut() = 0;

  // object store
  // Creates the object (empty id) or changes only the keys in obj.dirty (existing id).
  // On success the Result holds the object's id; obj.id is set for a new object. A save of an
  // object that someone else saved since this client last fetched or saved it answers
  // kCloudErrorConflict and changes nothing; FetchObject then reads it (and its version).
  virtual Async<Result<std::string>> SaveObject(CloudObject& obj) = 0;
  virtual Async<Result<CloudObject>> FetchObject(const std::string& className,
                                                 const std::string& id) = 0;

  // leaderboard service (statistic by name; members are users)
  virtual Async<Status> UpdateStatistic(const CloudUser& user, const std::string& statistic,
                                        double value, bool force) = 0;
  // version -1 = the current version
  virtual Async<Result<std::vector<LeaderboardRow>>> GetResults(
      const std::string& statistic, int version, int skip, int limit,
      const std::vector<std::string>& includeUserKeys) = 0;
  virtual Async<Result<std::vector<LeaderboardRow>>> GetResultsAroundUser(
      const std::string& statistic, const CloudUser& user, int version, int skip, int limit) = 0;
};

}  // namespace eng
