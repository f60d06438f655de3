#pragma once
// The cloud backend on a remote server (soulblast-server) over HTTP or HTTPS, chosen by the
// server URL of the active credential set. The app is named by its client ID and token on
// every request; the player's session comes from LoginWithAccount, proved by the platform
// account's token (from the account-token source).
//
// Every call runs on the client's own worker thread, one at a time in call order, and answers
// through its Async; the caller's thread never waits. So saves of one object reach the server
// in the order they were started. Requests time out; only idempotent ones are retried (reads,
// key saves, object creation with the id chosen here, score posts carrying a request id), on
// network failures and 5xx answers, a few times with a short pause; never on a server
// certificate that cannot be verified (https:// checks the certificate against the system's CA
// store and the URL's host name, and refuses the server otherwise). An expired session is
// renewed by logging in again with the account. Every failure is an Error (cloud.h codes).
//
// Object versions: the version of each object fetched or saved is remembered and a save sends
// it, so a save never overwrites a newer one blindly: when another process saved in between,
// the save answers kCloudErrorConflict and changes nothing; the caller fetches the object
// (which takes its version), joins its keys with the stored ones and saves again.
//
// Tokens (client token, account token, session) never reach the log.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/cloud.h"
#include "platform/engine.h"
#include "services/LocalServices.h"

namespace services {

class Worker;

struct HttpCloudOptions {
  int timeoutMs = 5000;  // connect, read and write each
  int attempts = 3;      // tries of an idempotent request
  int retryPauseMs = 200;
};

class HttpCloud : public eng::Cloud {
 public:
  // `log` must outlive the client. `initial` is used until Initialize gives the active set.
  HttpCloud(eng::Log& log, eng::CloudCredentials initial, HttpCloudOptions options = {});
  ~HttpCloud() override;  // answers the calls not yet sent with kCloudErrorClosed, then joins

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

  // Makes clients for LocalServicesOptions::remoteCloud.
  static RemoteCloudMaker Maker(HttpCloudOptions options = {});

  // The platform account's token for a login (called on the caller's thread).
  void SetAccountTokenSource(std::function<std::string()> source) {
    accountToken_ = std::move(source);
  }
  // Called on the worker thread once a LogOut has succeeded, before its answer is handed back
  // (a failed log-out keeps the session and calls nothing).
  void SetLogOutHook(std::function<void()> hook) { onLogOut_ = std::move(hook); }
  // When the server's current leaderboard day ends (Unix seconds; 0 before any answer).
  int64_t DayEndsAt() const { return dayEndsAt_.load(); }
  void WaitIdle();  // blocks until every call made so far has been answered (tests)

 private:
  struct Conn;  // the worker's side: the HTTP client, credentials, session, versions
  template <class T>
  eng::Async<T> Run(const char* what, std::function<T(Conn&)> job);

  eng::Log& log_;
  HttpCloudOptions options_;
  std::function<std::string()> accountToken_;
  std::function<void()> onLogOut_;
  std::shared_ptr<std::atomic<bool>> closing_;
  std::atomic<int64_t> dayEndsAt_{0};
  std::unique_ptr<Conn> conn_;
  std::unique_ptr<Worker> worker_;  // destroyed first: its queued jobs still use conn_
};

}  // namespace services
