#pragma once
// The cloud on soulblast-server, written once for its two clients (the desktop's HTTP client,
// blocking on a worker thread, and the page's fetch client, waiting on the browser): how each
// call becomes requests and its answers a result, and what the client decides between them.
//
// The app is named by its client ID and token on every request; the player's session comes
// from LoginWithAccount, proved by the platform account's token (from the account-token
// source), is renewed once half its life has passed, and when the server no longer knows it
// the client logs in again with the account, once. Only idempotent requests are retried (reads,
// key saves, object creation with the id chosen here, score posts carrying a request id), on
// network failures the transport calls transient and on 5xx answers, a few times with a
// growing pause. Every failure is an Error (cloud.h codes).
//
// Object versions: the version of each object fetched or saved is remembered and a save sends
// it, so a save never overwrites a newer one blindly: when another process saved in between,
// the save answers kCloudErrorConflict and changes nothing; the caller fetches the object
// (which takes its version), joins its keys with the stored ones and saves again.
//
// Calls run one at a time in call order (saves of one object reach the server in the order
// they were started): each client queues them in its own way (Schedule). Tokens (client token,
// account token, session) never reach the log.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud.h"
#include "platform/engine.h"
#include "services/Flow.h"

namespace services {

struct ServerCloudOptions {
  int timeoutMs = 5000;  // a request without an answer by then has failed
  int attempts = 3;      // tries of an idempotent request
  int retryPauseMs = 200;
};

// One request as the flow makes it.
struct ServerRequest {
  std::string server;  // the credential set's server URL (a same-origin transport ignores it)
  std::string method, path;
  std::vector<std::pair<std::string, std::string>> headers;  // the app's id and token, session
  std::optional<std::string> body;                           // JSON text
};

// What came back: an HTTP answer, or `failure` and no status.
struct ServerReply {
  int status = 0;
  std::string body;
  std::optional<eng::Error> failure;
  bool transient = false;  // the failure is one another try may get past
};

// How requests reach the server. `done` is called once, at once (a blocking transport) or later
// from an event loop; after the transport is destroyed, never.
class ServerTransport {
 public:
  virtual ~ServerTransport() = default;
  virtual void Exchange(ServerRequest request, std::function<void(ServerReply)> done) = 0;
  virtual void Pause(int ms, std::function<void(bool)> done) = 0;
  // True once the client is shutting down: the requests not yet sent fail with
  // kCloudErrorClosed.
  virtual bool Closing() const { return false; }
};

class ServerCloud : public eng::Cloud {
 public:
  ~ServerCloud() override;
  ServerCloud(const ServerCloud&) = delete;
  ServerCloud& operator=(const ServerCloud&) = delete;

  void Initialize(const eng::CloudCredentials& c) override;
  eng::Async<eng::Result<eng::CloudUser>> CurrentUser() override;
  eng::Async<eng::Result<eng::CloudUser>> LoginWithAccount(const std::string& unionId,
                                                           const std::string& displayName) override;
  eng::Async<eng::Status> SaveUser(eng::CloudUser& user) override;
  eng::Async<eng::Status> LogOut() override;
  eng::Async<eng::Result<std::string>> SaveObject(eng::CloudObject& obj) override;
  eng::Async<eng::Result<eng::CloudObject>> FetchObject(const std::string& className,
                                                        const std::string& id) override;
  eng::Async<eng::Status> UpdateStatistic(const eng::CloudUser& user, const std::string& statistic,
                                          double value, bool force) override;
  eng::Async<eng::Result<std::vector<eng::LeaderboardRow>>> GetResults(
      const std::string& statistic, int version, int skip, int limit,
      const std::vector<std::string>& includeUserKeys) override;
  eng::Async<eng::Result<std::vector<eng::LeaderboardRow>>> GetResultsAroundUser(
      const std::string& statistic, const eng::CloudUser& user, int version, int skip,
      int limit) override;

  // The platform account's token for a login (called on the caller's thread).
  void SetAccountTokenSource(std::function<std::string()> source) {
    accountToken_ = std::move(source);
  }
  // Called where the calls run once a LogOut has succeeded, before its answer is handed back
  // (a failed log-out keeps the session and calls nothing).
  void SetLogOutHook(std::function<void()> hook) { onLogOut_ = std::move(hook); }
  // When the server's current leaderboard day ends (Unix seconds; 0 before any answer).
  int64_t DayEndsAt() const { return dayEndsAt_.load(); }
  // Blocks until every call made so far has been answered, for a client whose calls run on a
  // thread of its own (the headless frame loop, tests). A client answered on the caller's own
  // loop (the page's fetch) cannot be waited for there, and returns at once.
  virtual void WaitIdle() {}

  struct Session;  // where the calls run: credentials, session, versions (ServerCloud.cpp)

 protected:
  // `sameOrigin`: the transport reaches only the server it came from, whatever the credential
  // set's URL says (the page's fetch); the app's id and token still count.
  ServerCloud(eng::Log& log, eng::CloudCredentials initial, ServerCloudOptions options,
              std::unique_ptr<ServerTransport> transport, bool sameOrigin);

  // A call ready to run. Start its flow where the calls run, after the one before has finished;
  // `fail` answers it with an error instead (a client shutting down), unless it has answered.
  struct Call {
    Flow<bool> flow;
    std::function<void(eng::Error)> fail;
  };
  virtual void Schedule(Call call) = 0;

  eng::Log& log_;

 private:
  template <class T>
  eng::Async<T> Run(const char* what, std::function<Flow<T>(Session&)> job);

  std::function<std::string()> accountToken_;
  std::function<void()> onLogOut_;
  std::atomic<int64_t> dayEndsAt_{0};
  bool sameOrigin_;
  std::unique_ptr<ServerTransport> transport_;
  std::unique_ptr<Session> session_;
};

}  // namespace services
