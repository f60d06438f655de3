#pragma once
// The cloud backend on a remote server (soulblast-server) over HTTP or HTTPS, chosen by the
// server URL of the active credential set: the calls, sessions, retries and versions of
// services/ServerCloud over cpp-httplib.
//
// Every call runs on the client's own worker thread (or on a thread waiting in WaitIdle), one at
// a time in call order, and answers through its Async; the caller's thread never waits (the
// requests block the worker). Requests time out; https:// checks the certificate against the
// system's CA store and the URL's host name and refuses the server otherwise, and such a
// failure is never retried.
#include <atomic>
#include <memory>

#include "platform/cloud.h"
#include "platform/engine.h"
#include "services/LocalServices.h"
#include "services/ServerCloud.h"

namespace services {

class Worker;

using HttpCloudOptions = ServerCloudOptions;  // timeouts are for connect, read and write each

class HttpCloud : public ServerCloud {
 public:
  // `log` must outlive the client. `initial` is used until Initialize gives the active set.
  HttpCloud(eng::Log& log, eng::CloudCredentials initial, HttpCloudOptions options = {});
  ~HttpCloud() override;  // answers the calls not yet sent with kCloudErrorClosed, then joins

  // Makes clients for LocalServicesOptions::remoteCloud.
  static RemoteCloudMaker Maker(HttpCloudOptions options = {});

  // Blocks until every call made so far has been answered, running the calls the worker has
  // not taken yet itself (tests, the headless frame loop).
  void WaitIdle() override;

 private:
  HttpCloud(eng::Log& log, eng::CloudCredentials initial, HttpCloudOptions options,
            std::shared_ptr<std::atomic<bool>> closing);
  void Schedule(Call call) override;

  std::shared_ptr<std::atomic<bool>> closing_;
  std::unique_ptr<Worker> worker_;  // destroyed first: its queued calls still use the session
};

}  // namespace services
