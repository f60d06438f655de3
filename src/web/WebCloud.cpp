#include "web/WebCloud.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "web/PageCalls.h"

namespace web {

namespace {

using services::ServerReply;
using services::ServerRequest;

// What the page's callbacks carry: the answer's receiver, held weakly, so an answer for a
// client that is gone finds nothing, and what runs once the call has gone as far as it can.
struct Pending {
  std::weak_ptr<int> life;
  std::function<void(ServerReply)> reply;
  std::function<void(bool)> paused;
  std::function<void()> after;
};

// Requests as fetches on the page's own origin.
class FetchTransport : public services::ServerTransport {
 public:
  FetchTransport(int timeoutMs, std::function<void()> after)
      : timeoutMs_(timeoutMs), after_(std::move(after)) {}

  void Exchange(ServerRequest req, std::function<void(ServerReply)> done) override {
    nlohmann::json headers = nlohmann::json::object();
    for (auto& [name, value] : req.headers) headers[name] = value;
    if (req.body) headers["Content-Type"] = "application/json";
    const std::string text = headers.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    sb_fetch(new Pending{life_, std::move(done), {}, after_}, req.method.c_str(), req.path.c_str(),
             text.c_str(), req.body ? req.body->c_str() : nullptr, timeoutMs_);
  }

  void Pause(int ms, std::function<void(bool)> done) override {
    emscripten_set_timeout(
        [](void* token) {
          std::unique_ptr<Pending> p(static_cast<Pending*>(token));
          if (!p->life.lock()) return;
          p->paused(true);
          if (p->after) p->after();
        },
        ms, new Pending{life_, {}, std::move(done), after_});
  }

 private:
  int timeoutMs_;
  std::function<void()> after_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace

WebCloud::WebCloud(eng::Log& log, eng::CloudCredentials initial, WebCloudOptions options)
    // Same origin: the page's server whatever the set's URL says. The transport, and with it
    // every answer still to come, goes with the client, so `this` in its callback stays valid.
    : ServerCloud(log, std::move(initial), options,
                  std::make_unique<FetchTransport>(options.timeoutMs, [this] { Pump(); }), true) {}

WebCloud::~WebCloud() {
  const eng::Error closed{eng::kCloudErrorClosed, "the cloud client is shutting down"};
  if (running_) running_->fail(closed);
  for (auto& c : calls_) c.fail(closed);
  running_.reset();  // its request's answer, when it comes, finds nobody
  calls_.clear();
}

void WebCloud::Schedule(Call call) {
  calls_.push_back(std::move(call));
  Pump();
}

// Starts the next call once the one running has finished; called after every answer.
void WebCloud::Pump() {
  if (pumping_) return;
  pumping_ = true;
  while (true) {
    if (running_ && running_->flow.Done()) {
      Call done = std::move(*running_);
      running_.reset();
      done.flow.Rethrow();
    }
    if (running_ || calls_.empty()) break;
    running_.emplace(std::move(calls_.front()));
    calls_.pop_front();
    running_->flow.Start();  // up to its first request
  }
  pumping_ = false;
}

}  // namespace web

// The page's answer to sb_fetch (library.js): status 0 when there was no answer (`body` says
// why), -1 when none came in time.
extern "C" EMSCRIPTEN_KEEPALIVE void sb_fetch_done(void* token, int status, const char* body,
                                                   int length) {
  std::unique_ptr<web::Pending> p(static_cast<web::Pending*>(token));
  if (!p->life.lock()) return;
  services::ServerReply r;
  if (status <= 0) {
    r.transient = true;
    r.failure = eng::Error{
        eng::kCloudErrorNetwork,
        "the server cannot be reached (" +
            (status < 0 ? std::string("no answer in time") : std::string(body, size_t(length))) +
            ")"};
  } else {
    r.status = status;
    r.body = std::string(body, size_t(length));
  }
  p->reply(std::move(r));
  if (p->after) p->after();
}
