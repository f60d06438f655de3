#pragma once
// The cloud backend on the server the page came from (soulblast-server): the calls, sessions,
// retries and versions of services/ServerCloud, each request a fetch on the same origin.
//
// Calls run one at a time in call order and answer through their Async; nothing waits: a
// request's answer comes back from the browser's event loop and the call goes on from there.
// Destroying the client drops what is still running (an answer that comes later finds nobody)
// and answers the calls not yet answered with kCloudErrorClosed.
#include <deque>
#include <memory>
#include <optional>

#include "platform/cloud.h"
#include "platform/engine.h"
#include "services/ServerCloud.h"

namespace web {

using WebCloudOptions = services::ServerCloudOptions;

class WebCloud : public services::ServerCloud {
 public:
  WebCloud(eng::Log& log, eng::CloudCredentials initial, WebCloudOptions options = {});
  ~WebCloud() override;

  bool Idle() const { return !running_ && calls_.empty(); }

 private:
  void Schedule(Call call) override;
  void Pump();

  std::deque<Call> calls_;
  std::optional<Call> running_;
  bool pumping_ = false;
};

}  // namespace web
