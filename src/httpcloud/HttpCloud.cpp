#include "httpcloud/HttpCloud.h"

#include <httplib.h>
#include <openssl/x509.h>

#include <chrono>
#include <thread>

#include "platform/assert.h"
#include "services/ServerUrl.h"
#include "services/Worker.h"

namespace services {

using namespace eng;  // the platform types these services implement

namespace {

// The requests of one client over cpp-httplib, made on its worker thread: each answers before
// Exchange returns.
class HttpTransport : public ServerTransport {
 public:
  HttpTransport(HttpCloudOptions options, std::shared_ptr<std::atomic<bool>> closing)
      : options_(options), closing_(std::move(closing)) {}

  void Exchange(ServerRequest req, std::function<void(ServerReply)> done) override {
    done(Send(req));
  }
  void Pause(int ms, std::function<void(bool)> done) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    done(true);
  }
  bool Closing() const override { return closing_->load(); }

 private:
  ServerReply Send(const ServerRequest& req) {
    ServerReply reply;
    Error err;
    httplib::Client* c = Client(req.server, err);
    if (!c) {
      reply.failure = err;
      return reply;
    }
    httplib::Headers headers(req.headers.begin(), req.headers.end());
    const std::string text = req.body.value_or("");
    const char* path = req.path.c_str();
    httplib::Result r = req.method == "GET"     ? c->Get(path, headers)
                        : req.method == "POST"  ? c->Post(path, headers, text, "application/json")
                        : req.method == "PATCH" ? c->Patch(path, headers, text, "application/json")
                                                : c->Delete(path, headers);
    if (!r) {
      reply.failure = NetworkError(*c, r.error(), req.server, reply.transient);
      return reply;
    }
    reply.status = r->status;
    reply.body = std::move(r->body);
    return reply;
  }

  httplib::Client* Client(const std::string& server, Error& err) {
    if (client_ && clientFor_ == server) return client_.get();
    client_.reset();
    std::string url = server;
    if (std::string why = NormalizeServerUrl(url); !why.empty()) {
      err = {kCloudErrorBadRequest, "the server URL " + server + " " + why};
      return nullptr;
    }
    client_ = std::make_unique<httplib::Client>(url);
    if (!client_->is_valid()) {
      client_.reset();
      err = {kCloudErrorBadRequest, "the server URL cannot be used: " + url};
      return nullptr;
    }
    int ms = options_.timeoutMs;
    client_->set_connection_timeout(ms / 1000, (ms % 1000) * 1000);
    client_->set_read_timeout(ms / 1000, (ms % 1000) * 1000);
    client_->set_write_timeout(ms / 1000, (ms % 1000) * 1000);
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);  // a request's header and body go out at once
    client_->set_follow_location(false);
    // https://: the server's certificate must chain to the system's CA store (OpenSSL's default
    // paths, so SSL_CERT_FILE / SSL_CERT_DIR apply) and name the URL's host; the library checks
    // the host name as part of this verification.
    if (url.rfind("https://", 0) == 0) client_->enable_server_certificate_verification(true);
    clientFor_ = server;
    return client_.get();
  }

  // The error of a request that got no answer. A certificate that cannot be verified stays so
  // on every try, so it is not transient; a refused or dropped connection may be.
  static Error NetworkError(httplib::Client& c, httplib::Error e, const std::string& server,
                            bool& transient) {
    transient = false;
    if (e == httplib::Error::SSLServerVerification) {
      long v = c.get_openssl_verify_result();
      std::string why =
          v != X509_V_OK ? X509_verify_cert_error_string(v) : "it is for another host name";
      return {kCloudErrorNetwork,
              "the server's certificate could not be verified (" + why + "): " + server};
    }
    if (e == httplib::Error::SSLLoadingCerts)
      return {kCloudErrorNetwork,
              "the system's CA certificates cannot be loaded, so the server's certificate could "
              "not be verified: " +
                  server};
    transient = true;
    return {kCloudErrorNetwork,
            "the server " + server + " cannot be reached (" + httplib::to_string(e) + ")"};
  }

  HttpCloudOptions options_;
  std::shared_ptr<std::atomic<bool>> closing_;
  std::unique_ptr<httplib::Client> client_;
  std::string clientFor_;  // the URL the client was made for
};

}  // namespace

HttpCloud::HttpCloud(Log& log, CloudCredentials initial, HttpCloudOptions options)
    : HttpCloud(log, std::move(initial), options, std::make_shared<std::atomic<bool>>(false)) {}

HttpCloud::HttpCloud(Log& log, CloudCredentials initial, HttpCloudOptions options,
                     std::shared_ptr<std::atomic<bool>> closing)
    : ServerCloud(log, std::move(initial), options,
                  std::make_unique<HttpTransport>(options, closing), false),
      closing_(std::move(closing)),
      worker_(std::make_unique<Worker>()) {}

RemoteCloudMaker HttpCloud::Maker(HttpCloudOptions options) {
  return [options](Log& log, const CloudCredentials& c,
                   RemoteCloudHooks hooks) -> std::unique_ptr<Cloud> {
    auto cloud = std::make_unique<HttpCloud>(log, c, options);
    cloud->SetAccountTokenSource(std::move(hooks.accountToken));
    cloud->SetLogOutHook(std::move(hooks.onLogOut));
    return cloud;
  };
}

HttpCloud::~HttpCloud() {
  closing_->store(true);
  worker_.reset();
}

void HttpCloud::WaitIdle() {
  worker_->WaitIdle();
}

void HttpCloud::Schedule(Call call) {
  // Every request answers inside its Exchange, so a call runs to its end where it starts.
  auto c = std::make_shared<Call>(std::move(call));
  worker_->Post([c, &log = log_] {
    c->flow.Start();
    if (!SB_ASSERT(log, c->flow.Done(), "cloud: a call waited on the worker thread"))
      c->fail(Error{kCloudErrorServer, "the call did not finish"});
    c->flow.Rethrow();
  });
}

}  // namespace services
