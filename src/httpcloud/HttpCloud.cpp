#include "httpcloud/HttpCloud.h"

#include <httplib.h>
#include <openssl/x509.h>

#include <chrono>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "services/CloudAnswers.h"
#include "services/CloudValues.h"
#include "services/RandomId.h"
#include "services/ServerUrl.h"
#include "services/Worker.h"
#include "values/StoredValue.h"
#include "values/ValueJson.h"

namespace services {

using namespace eng;  // the platform types these services implement

using nlohmann::json;

// ---------------------------------------------------------------- the worker's side
struct HttpCloud::Conn {
  Conn(Log& l, CloudCredentials c, HttpCloudOptions o, std::shared_ptr<std::atomic<bool>> closing,
       std::atomic<int64_t>& dayEnds)
      : log(l), creds(std::move(c)), options(o), closing(std::move(closing)), dayEndsAt(dayEnds) {}

  Log& log;
  CloudCredentials creds;
  HttpCloudOptions options;
  std::shared_ptr<std::atomic<bool>> closing;
  std::atomic<int64_t>& dayEndsAt;
  std::unique_ptr<httplib::Client> client;
  std::string clientFor;  // the URL the client was made for

  std::string session;  // a secret
  int64_t sessionIssued = 0, sessionExpires = 0;
  std::string userId;
  std::string unionId, displayName, accountToken;  // for logging in again (token: a secret)
  std::map<std::string, int64_t> versions;         // "class/id" -> last version seen

  struct Answer {
    int status = 0;
    json body;
    std::optional<Error> error;  // set unless 2xx
    bool transient = false;      // a network failure that another try may get past
    bool retried = false;        // an earlier try failed: it may have been applied all the same
  };

  httplib::Client* Client(Error& err) {
    if (client && clientFor == creds.serverUrl) return client.get();
    client.reset();
    std::string url = creds.serverUrl;
    if (std::string why = NormalizeServerUrl(url); !why.empty()) {
      err = {kCloudErrorBadRequest, "the server URL " + creds.serverUrl + " " + why};
      return nullptr;
    }
    client = std::make_unique<httplib::Client>(url);
    if (!client->is_valid()) {
      client.reset();
      err = {kCloudErrorBadRequest, "the server URL cannot be used: " + url};
      return nullptr;
    }
    int ms = options.timeoutMs;
    client->set_connection_timeout(ms / 1000, (ms % 1000) * 1000);
    client->set_read_timeout(ms / 1000, (ms % 1000) * 1000);
    client->set_write_timeout(ms / 1000, (ms % 1000) * 1000);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);  // a request's header and body go out at once
    client->set_follow_location(false);
    // https://: the server's certificate must chain to the system's CA store (OpenSSL's default
    // paths, so SSL_CERT_FILE / SSL_CERT_DIR apply) and name the URL's host; the library checks
    // the host name as part of this verification.
    if (url.rfind("https://", 0) == 0) client->enable_server_certificate_verification(true);
    clientFor = creds.serverUrl;
    return client.get();
  }

  // The error of a request that got no answer. A certificate that cannot be verified stays so
  // on every try, so it is not transient; a refused or dropped connection may be.
  Error NetworkError(httplib::Client& c, httplib::Error e, bool& transient) const {
    transient = false;
    if (e == httplib::Error::SSLServerVerification) {
      long v = c.get_openssl_verify_result();
      std::string why =
          v != X509_V_OK ? X509_verify_cert_error_string(v) : "it is for another host name";
      return {kCloudErrorNetwork,
              "the server's certificate could not be verified (" + why + "): " + creds.serverUrl};
    }
    if (e == httplib::Error::SSLLoadingCerts)
      return {kCloudErrorNetwork,
              "the system's CA certificates cannot be loaded, so the server's certificate could "
              "not be verified: " +
                  creds.serverUrl};
    transient = true;
    return {kCloudErrorNetwork,
            "the server " + creds.serverUrl + " cannot be reached (" + httplib::to_string(e) + ")"};
  }

  // One request; `idempotent` ones are tried again after a network failure or a 5xx answer.
  Answer Send(const std::string& method, const std::string& path, const json* body,
              bool withSession, bool idempotent) {
    Answer a;
    int attempts = idempotent ? std::max(1, options.attempts) : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      if (closing->load()) {
        a.error = Error{kCloudErrorClosed, "the cloud client is shutting down"};
        return a;
      }
      a = Once(method, path, body, withSession);
      a.retried = attempt > 1;
      bool transient = a.status == 0 ? a.transient : a.status >= 500;
      if (!transient || attempt == attempts) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(options.retryPauseMs * attempt));
    }
    return a;
  }

  Answer Once(const std::string& method, const std::string& path, const json* body,
              bool withSession) {
    Answer a;
    Error err;
    httplib::Client* c = Client(err);
    if (!c) {
      a.error = err;
      return a;
    }
    httplib::Headers headers{{"X-Client-Id", creds.clientId},
                             {"X-Client-Token", creds.clientToken}};
    if (withSession) headers.emplace("Authorization", "Bearer " + session);
    std::string text = body ? body->dump(-1, ' ', false, json::error_handler_t::replace) : "";
    httplib::Result r =
        method == "GET"     ? c->Get(path.c_str(), headers)
        : method == "POST"  ? c->Post(path.c_str(), headers, text, "application/json")
        : method == "PATCH" ? c->Patch(path.c_str(), headers, text, "application/json")
                            : c->Delete(path.c_str(), headers);
    if (!r) {
      a.error = NetworkError(*c, r.error(), a.transient);
      return a;
    }
    a.status = r->status;
    a.body = json::parse(r->body, nullptr, false);
    if (a.body.is_discarded()) {
      a.error = Error{kCloudErrorServer,
                      "the server's answer is not JSON (status " + std::to_string(a.status) + ")"};
      return a;
    }
    if (a.status < 200 || a.status > 299) {
      std::string msg =
          a.body.is_object() && a.body.contains("message") && a.body["message"].is_string()
              ? a.body["message"].get<std::string>()
              : "status " + std::to_string(a.status);
      a.error = CodeFor(a.status, msg);
    }
    return a;
  }

  // A request of the signed-in player: renews the session when half its life has passed, and
  // logs in again once when the server no longer knows it.
  Answer Player(const std::string& method, const std::string& path, const json* body,
                bool idempotent) {
    if (session.empty()) {
      Answer a;
      a.error = Error{kCloudErrorNotSignedIn, "nobody is signed in to the cloud"};
      return a;
    }
    int64_t now = NowSeconds();
    if (sessionExpires > 0 && now >= sessionIssued + (sessionExpires - sessionIssued) / 2) {
      Answer r = Send("POST", "/v1/sessions/refresh", nullptr, true, false);
      if (!r.error) TakeSession(r.body);
    }
    Answer a = Send(method, path, body, true, idempotent);
    if (a.status == 401 && !accountToken.empty()) {
      if (Relogin()) a = Send(method, path, body, true, idempotent);
    }
    return a;
  }

  void TakeSession(const json& body) {
    if (!body.is_object() || !body.contains("session") || !body["session"].is_string()) return;
    session = body["session"];
    sessionIssued = NowSeconds();
    sessionExpires = body.contains("expiresAt") && body["expiresAt"].is_number_integer()
                         ? body["expiresAt"].get<int64_t>()
                         : 0;
  }

  Answer LoginRequest() {
    json body{{"unionId", unionId}, {"displayName", displayName}, {"accountToken", accountToken}};
    // Safe to send again (a kept-alive connection the server has since closed fails the first
    // try): the account's user is found or made by its union id, and a second session only
    // expires unused.
    return Send("POST", "/v1/sessions", &body, false, true);
  }

  bool Relogin() {
    Answer a = LoginRequest();
    if (a.error) {
      log.Warn("cloud: the session expired and logging in again failed: " + a.error->message);
      return false;
    }
    TakeSession(a.body);
    return !session.empty();
  }

  void NoteDay(const json& body) {
    if (body.is_object() && body.contains("dayEndsAt") && body["dayEndsAt"].is_number_integer())
      dayEndsAt.store(body["dayEndsAt"].get<int64_t>());
  }

  Result<CloudUser> UserFrom(const json& body) {
    if (!body.is_object() || !body.contains("id") || !body["id"].is_string())
      return Error{kCloudErrorServer, "the server's user answer has no id"};
    CloudUser u;
    u.id = body["id"];
    std::string bad;
    if (body.contains("keys") && !KeysOf(body["keys"], u.keys, bad))
      return Error{kCloudErrorServer, "the server's user key \"" + bad + "\" cannot be read"};
    return u;
  }

  Result<std::vector<LeaderboardRow>> RowsFrom(const json& body) {
    NoteDay(body);
    if (!body.is_object() || !body.contains("rows") || !body["rows"].is_array())
      return Error{kCloudErrorServer, "the server's leaderboard answer has no rows"};
    std::vector<LeaderboardRow> rows;
    for (auto& r : body["rows"]) {
      if (!r.is_object() || !r.contains("rank") || !r["rank"].is_number_integer() ||
          !r.contains("userId") || !r["userId"].is_string() || !r.contains("value") ||
          !r["value"].is_number())
        return Error{kCloudErrorServer, "a leaderboard row of the server cannot be read"};
      LeaderboardRow row;
      row.rank = r["rank"].get<int>();
      row.userId = r["userId"];
      row.value = r["value"].get<double>();
      std::string bad;
      if (r.contains("userKeys") && !KeysOf(r["userKeys"], row.userKeys, bad))
        return Error{kCloudErrorServer, "a leaderboard row's key \"" + bad + "\" cannot be read"};
      rows.push_back(std::move(row));
    }
    return rows;
  }
};

// ---------------------------------------------------------------- the caller's side
HttpCloud::HttpCloud(Log& log, CloudCredentials initial, HttpCloudOptions options)
    : log_(log),
      options_(options),
      closing_(std::make_shared<std::atomic<bool>>(false)),
      conn_(std::make_unique<Conn>(log, std::move(initial), options, closing_, dayEndsAt_)),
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

template <class T>
Async<T> HttpCloud::Run(const char* what, std::function<T(Conn&)> job) {
  auto [promise, async] = MakeAsync<T>();
  worker_->Post([promise = promise, job = std::move(job), c = conn_.get(), what] {
    try {
      promise.Set(job(*c));
    } catch (const std::exception& e) {
      c->log.Error(std::string("cloud: ") + what + " failed: " + e.what());
      promise.Set(T(Error{kCloudErrorServer, e.what()}));
    }
  });
  return async;
}

void HttpCloud::Initialize(const CloudCredentials& c) {
  worker_->Post([c, conn = conn_.get()] {
    if (conn->creds.serverUrl != c.serverUrl || conn->creds.clientId != c.clientId) {
      conn->session.clear();  // a session belongs to one server and app
      conn->versions.clear();
    }
    conn->creds = c;
  });
  log_.Info("cloud: server " + c.serverUrl + ", client " + c.clientId);
}

Async<Result<CloudUser>> HttpCloud::CurrentUser() {
  return Run<Result<CloudUser>>("CurrentUser", [](Conn& c) -> Result<CloudUser> {
    auto a = c.Player("GET", "/v1/users/me", nullptr, true);
    if (a.error) return *a.error;
    return c.UserFrom(a.body);
  });
}

Async<Result<CloudUser>> HttpCloud::LoginWithAccount(const std::string& unionId,
                                                     const std::string& displayName) {
  std::string token = accountToken_ ? accountToken_() : "";
  return Run<Result<
      CloudUser>>("LoginWithAccount", [unionId, displayName, token](Conn& c) -> Result<CloudUser> {
    if (unionId.empty() || token.empty())
      return Error{kCloudErrorBadRequest, "logging in needs the platform account and its token"};
    c.unionId = unionId;
    c.displayName = displayName;
    c.accountToken = token;
    auto a = c.LoginRequest();
    if (a.error) return *a.error;
    c.TakeSession(a.body);
    if (c.session.empty()) return Error{kCloudErrorServer, "the server gave no session"};
    auto user = c.UserFrom(a.body.contains("user") ? a.body["user"] : json());
    if (user) c.userId = user->id;
    return user;
  });
}

Async<Status> HttpCloud::SaveUser(CloudUser& user) {
  const std::map<std::string, values::Value> changed = Changed(user);
  if (std::string why = values::CheckKeys(changed); !why.empty())  // the server would refuse it
    return ReadyAsync(Status(Error{kCloudErrorBadRequest, why}));
  json body{{"keys", values::KeysJson(changed)}};
  return Run<Status>("SaveUser", [body](Conn& c) -> Status {
    auto a = c.Player("PATCH", "/v1/users/me", &body, true);
    if (a.error) return *a.error;
    return Done{};
  });
}

Async<Status> HttpCloud::LogOut() {
  return Run<Status>("LogOut", [hook = onLogOut_](Conn& c) -> Status {
    if (!c.session.empty()) {
      auto a = c.Send("DELETE", "/v1/sessions/current", nullptr, true, true);
      // A session the server no longer knows (401) is logged out all the same. Any other
      // failure keeps it, with the account, so the player stays signed in and saving.
      if (a.error && a.status != 401) return *a.error;
      c.session.clear();
      c.userId.clear();
      c.accountToken.clear();
      c.versions.clear();
    }
    if (hook) hook();
    return Done{};
  });
}

Async<Result<std::string>> HttpCloud::SaveObject(CloudObject& obj) {
  if (!values::IsName(obj.className))
    return ReadyAsync(Result<std::string>(Error{kCloudErrorBadRequest, "bad class name"}));
  if (!obj.id.empty() && !IsHexId(obj.id))
    return ReadyAsync(Result<std::string>(Error{kCloudErrorNotFound, "no object " + obj.id}));
  const std::map<std::string, values::Value> changed = Changed(obj);
  if (std::string why = values::CheckKeys(changed); !why.empty())  // the server would refuse it
    return ReadyAsync(Result<std::string>(Error{kCloudErrorBadRequest, why}));
  bool isNew = obj.id.empty();
  if (isNew) obj.id = RandomId128();  // chosen here, so a retried create cannot make two
  json keys = values::KeysJson(changed);
  std::string cls = obj.className, id = obj.id;
  return Run<Result<std::string>>("SaveObject", [=](Conn& c) -> Result<std::string> {
    std::string path = "/v1/objects/" + cls;
    std::string versionKey = cls + "/" + id;
    if (isNew) {
      json body{{"id", id}, {"keys", keys}};
      auto a = c.Player("POST", path, &body, true);
      if (a.error) return *a.error;
      c.versions[versionKey] = a.body.value("version", int64_t{1});
      return id;
    }
    path += "/" + id;
    json body{{"keys", keys}};
    if (auto v = c.versions.find(versionKey); v != c.versions.end()) body["version"] = v->second;
    auto a = c.Player("PATCH", path, &body, true);
    if (a.error && a.error->code == kCloudErrorConflict && a.retried) {
      // The try whose answer was lost may have been applied: then the stored keys are these.
      auto now = c.Player("GET", path, nullptr, true);
      if (!now.error && now.body.is_object() && now.body.contains("keys") &&
          now.body["keys"].is_object()) {
        const json& stored = now.body["keys"];
        bool applied = true;
        for (auto& [k, v] : keys.items()) applied = applied && stored.contains(k) && stored[k] == v;
        if (applied) {
          c.versions[versionKey] = now.body.value("version", int64_t{0});
          return id;
        }
      }
    }
    // A conflict goes back to the caller: these keys were made from an older profile, and only
    // the caller can join them with the one stored now (FetchObject then takes its version).
    if (a.error) return *a.error;
    c.versions[versionKey] = a.body.value("version", int64_t{0});
    return id;
  });
}

Async<Result<CloudObject>> HttpCloud::FetchObject(const std::string& className,
                                                  const std::string& id) {
  if (!values::IsName(className) || !IsHexId(id))
    return ReadyAsync(
        Result<CloudObject>(Error{kCloudErrorNotFound, "no object " + className + "/" + id}));
  return Run<Result<CloudObject>>("FetchObject", [className, id](Conn& c) -> Result<CloudObject> {
    auto a = c.Player("GET", "/v1/objects/" + className + "/" + id, nullptr, true);
    if (a.error) return *a.error;
    CloudObject obj;
    obj.className = className;
    obj.id = a.body.value("id", std::string());
    std::string bad;
    if (obj.id != id || !a.body.contains("keys") || !KeysOf(a.body["keys"], obj.keys, bad))
      return Error{kCloudErrorServer, "the server's object answer cannot be read (" + bad + ")"};
    if (a.body.contains("version") && a.body["version"].is_number_integer())
      c.versions[className + "/" + id] = a.body["version"].get<int64_t>();
    return obj;
  });
}

Async<Status> HttpCloud::UpdateStatistic(const CloudUser& user, const std::string& statistic,
                                         double value, bool force) {
  if (!values::IsName(statistic) || !std::isfinite(value))
    return ReadyAsync(Status(Error{kCloudErrorBadRequest, "bad statistic name or value"}));
  if (user.id.empty())
    return ReadyAsync(Status(Error{kCloudErrorNotSignedIn, "the user has no id"}));
  // One request id for every try of this post: the server answers a retry like the first.
  json body{{"value", value}, {"force", force}, {"requestId", RandomId128()}};
  std::string path = "/v1/leaderboards/" + statistic + "/users/" + user.id + "/scores";
  return Run<Status>("UpdateStatistic", [body, path](Conn& c) -> Status {
    auto a = c.Player("POST", path, &body, true);
    if (a.error) return *a.error;
    c.NoteDay(a.body);
    return Done{};
  });
}

Async<Result<std::vector<LeaderboardRow>>> HttpCloud::GetResults(
    const std::string& statistic, int version, int skip, int limit,
    const std::vector<std::string>& includeUserKeys) {
  using R = Result<std::vector<LeaderboardRow>>;
  if (!values::IsName(statistic))
    return ReadyAsync(R(Error{kCloudErrorBadRequest, "bad statistic name"}));
  if (limit <= 0) return ReadyAsync(R(std::vector<LeaderboardRow>{}));
  std::string path = "/v1/leaderboards/" + statistic + "?day=" + std::to_string(version) +
                     "&skip=" + std::to_string(std::max(skip, 0)) +
                     "&limit=" + std::to_string(std::min(limit, 100));
  std::string keys;
  for (auto& k : includeUserKeys) {
    if (!values::IsName(k)) return ReadyAsync(R(Error{kCloudErrorBadRequest, "bad key name " + k}));
    keys += (keys.empty() ? "" : ",") + k;
  }
  if (!keys.empty()) path += "&keys=" + keys;
  return Run<R>("GetResults", [path](Conn& c) -> R {
    auto a = c.Player("GET", path, nullptr, true);
    if (a.error) return *a.error;
    return c.RowsFrom(a.body);
  });
}

Async<Result<std::vector<LeaderboardRow>>> HttpCloud::GetResultsAroundUser(
    const std::string& statistic, const CloudUser& user, int version, int skip, int limit) {
  using R = Result<std::vector<LeaderboardRow>>;
  if (!values::IsName(statistic))
    return ReadyAsync(R(Error{kCloudErrorBadRequest, "bad statistic name"}));
  if (!IsHexId(user.id)) return ReadyAsync(R(Error{kCloudErrorNotSignedIn, "the user has no id"}));
  std::string path = "/v1/leaderboards/" + statistic + "/around/" + user.id +
                     "?day=" + std::to_string(version) + "&skip=" + std::to_string(skip) +
                     "&limit=" + std::to_string(std::clamp(limit, 1, 100));
  return Run<R>("GetResultsAroundUser", [path](Conn& c) -> R {
    auto a = c.Player("GET", path, nullptr, true);
    if (a.error) return *a.error;
    return c.RowsFrom(a.body);
  });
}

}  // namespace services
