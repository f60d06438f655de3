#pragma once
// The cloud backend on the server the page came from (soulblast-server), through the browser's
// fetch on the same origin, speaking what the desktop's HTTP client speaks: the app is named by
// its client ID and token on every request, the player's session comes from LoginWithAccount
// (proved by the platform account's token), an expired session is renewed by logging in again,
// object versions are remembered so a save never overwrites a newer object blindly
// (kCloudErrorConflict), idempotent requests (reads, key saves, creation with the id chosen
// here, score posts with a request id) are tried again after a network failure or a 5xx answer.
//
// Calls run one at a time in call order (saves of one object reach the server in the order they
// were started) and answer through their Async; nothing waits: every request is a fetch whose
// answer comes back from the browser's event loop. Destroying the client drops what is still
// running (an answer that comes later finds nobody) and answers the calls not yet started with
// kCloudErrorClosed. Tokens (client token, account token, session) never reach the log.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/cloud.h"
#include "platform/engine.h"

namespace web {

struct WebCloudOptions {
  int timeoutMs = 5000;  // a request without an answer by then has failed
  int attempts = 3;      // tries of an idempotent request
  int retryPauseMs = 200;
};

class WebCloud : public eng::Cloud {
 public:
  WebCloud(eng::Log& log, eng::CloudCredentials initial, WebCloudOptions options = {});
  ~WebCloud() override;
  WebCloud(const WebCloud&) = delete;
  WebCloud& operator=(const WebCloud&) = delete;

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

  // The platform account's token for a login.
  void SetAccountTokenSource(std::function<std::string()> source) {
    accountToken_ = std::move(source);
  }
  // Called once a LogOut has succeeded, before its answer is handed back.
  void SetLogOutHook(std::function<void()> hook) { onLogOut_ = std::move(hook); }
  int64_t DayEndsAt() const { return dayEndsAt_; }  // Unix seconds; 0 before any answer
  bool Idle() const { return !running_ && jobs_.empty(); }

  struct Conn;  // the requests' side: credentials, session, versions (WebCloud.cpp)

 private:
  struct Job;
  template <class T, class F>
  eng::Async<T> Run(F job);
  void Pump();

  eng::Log& log_;
  std::function<std::string()> accountToken_;
  std::function<void()> onLogOut_;
  int64_t dayEndsAt_ = 0;
  std::unique_ptr<Conn> conn_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  std::deque<std::unique_ptr<Job>> jobs_;
  std::unique_ptr<Job> running_;
  bool pumping_ = false;
};

}  // namespace web
