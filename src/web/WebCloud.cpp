#include "web/WebCloud.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/compat.h"
#include "services/CloudAnswers.h"
#include "services/CloudValues.h"
#include "services/RandomId.h"
#include "values/StoredValue.h"
#include "values/ValueJson.h"
#include "web/PageCalls.h"

namespace web {

using eng::CloudObject;
using eng::CloudRecord;
using eng::CloudUser;
using eng::CloudValue;
using eng::DateTime;
using eng::Error;
using eng::LeaderboardRow;
using eng::Result;
using eng::Status;
using nlohmann::json;
using services::Changed;
using services::CodeFor;
using services::IsHexId;
using services::KeysOf;
using services::NowSeconds;

namespace {

// ---------------------------------------------------------------- coroutines of the requests
// Resumes `h` and reports so. A resume that ends a coroutine's suspend is turned into a tail
// call, which this WebAssembly target cannot make; this one is followed by a use of its result.
__attribute__((noinline)) bool ResumeFrom(eng::CoroutineHandle<> h) {
  h.resume();
  return true;
}

// A lazily started coroutine giving a T: awaited by another one, or run at the top by a job.
// (No symmetric transfer: WebAssembly has no tail calls here. A child that finishes inside the
// parent's await lets the parent go on at once; one that finishes later resumes it.)
template <class T>
class Co {
 public:
  struct promise_type {
    std::optional<T> value;
    eng::CoroutineHandle<> cont;
    bool inline_ = false;  // running inside the parent's await_suspend
    Co get_return_object() { return Co(eng::CoroutineHandle<promise_type>::from_promise(*this)); }
    eng::SuspendAlways initial_suspend() noexcept { return {}; }
    struct Final {
      bool await_ready() noexcept { return false; }
      void await_suspend(eng::CoroutineHandle<promise_type> h) noexcept {
        promise_type& p = h.promise();
        if (p.cont && !p.inline_) {
          // The parent may destroy this frame before the call returns: nothing here after it
          // touches the frame (the flag is on the stack).
          volatile bool resumed = ResumeFrom(p.cont);
          (void)resumed;
        }
      }
      void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    void return_value(T v) { value = std::move(v); }
    void unhandled_exception() { std::abort(); }
  };
  using Handle = eng::CoroutineHandle<promise_type>;

  Co(Co&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Co& operator=(Co&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Co() {
    if (h_) h_.destroy();
  }
  bool await_ready() const noexcept { return false; }
  bool await_suspend(eng::CoroutineHandle<> c) {
    h_.promise().cont = c;
    h_.promise().inline_ = true;
    h_.resume();
    h_.promise().inline_ = false;
    return !h_.done();  // finished already: the parent goes on without suspending
  }
  T await_resume() { return std::move(*h_.promise().value); }
  void Start() { h_.resume(); }
  bool Done() const { return h_.done(); }

 private:
  explicit Co(Handle h) : h_(h) {}
  Handle h_;
};

// An answer of the page's fetch (status 0: no answer; -1: no answer in time).
struct Reply {
  int status = 0;
  std::string body;
};

// What a request in flight or a pause shares with the page's callback; the callback holds it
// weakly, so an answer for a client that is gone finds nothing.
struct Wakeup {
  eng::CoroutineHandle<> h;
  Reply reply;
  std::function<void()> after;  // runs once the coroutine has gone as far as it can
};

void Wake(std::weak_ptr<Wakeup>* token) {
  std::unique_ptr<std::weak_ptr<Wakeup>> own(token);
  std::shared_ptr<Wakeup> w = own->lock();
  if (!w || !w->h) return;
  std::function<void()> after = w->after;
  std::exchange(w->h, {}).resume();
  if (after) after();
}

struct FetchAwait {
  std::string method, path, headers, body;
  bool hasBody = false;
  int timeoutMs = 0;
  std::function<void()> after;
  std::shared_ptr<Wakeup> w = std::make_shared<Wakeup>();
  bool await_ready() const noexcept { return false; }
  void await_suspend(eng::CoroutineHandle<> h) {
    w->h = h;
    w->after = after;
    sb_fetch(new std::weak_ptr<Wakeup>(w), method.c_str(), path.c_str(), headers.c_str(),
             hasBody ? body.c_str() : nullptr, timeoutMs);
  }
  Reply await_resume() { return std::move(w->reply); }
};

struct PauseAwait {
  int ms = 0;
  std::function<void()> after;
  std::shared_ptr<Wakeup> w = std::make_shared<Wakeup>();
  bool await_ready() const noexcept { return false; }
  void await_suspend(eng::CoroutineHandle<> h) {
    w->h = h;
    w->after = after;
    emscripten_set_timeout([](void* token) { Wake(static_cast<std::weak_ptr<Wakeup>*>(token)); },
                           ms, new std::weak_ptr<Wakeup>(w));
  }
  void await_resume() const noexcept {}
};

}  // namespace

// ---------------------------------------------------------------- the requests' side
struct WebCloud::Conn {
  Conn(eng::Log& l, eng::CloudCredentials c, WebCloudOptions o, int64_t& dayEnds)
      : log(l), creds(std::move(c)), options(o), dayEndsAt(dayEnds) {}

  eng::Log& log;
  eng::CloudCredentials creds;
  WebCloudOptions options;
  int64_t& dayEndsAt;
  std::function<void()> pump;  // moves the queue on after an answer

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

  Co<Answer> Once(std::string method, std::string path, std::optional<json> body,
                  bool withSession) {
    Answer a;
    json headers{{"X-Client-Id", creds.clientId}, {"X-Client-Token", creds.clientToken}};
    if (withSession) headers["Authorization"] = "Bearer " + session;
    FetchAwait f;
    f.method = method;
    f.path = path;
    f.timeoutMs = options.timeoutMs;
    f.after = pump;
    if (body) {
      headers["Content-Type"] = "application/json";
      f.body = body->dump(-1, ' ', false, json::error_handler_t::replace);
      f.hasBody = true;
    }
    f.headers = headers.dump(-1, ' ', false, json::error_handler_t::replace);
    Reply r = co_await f;
    if (r.status <= 0) {
      a.transient = true;
      a.error = Error{eng::kCloudErrorNetwork,
                      "the server cannot be reached (" +
                          (r.status < 0 ? std::string("no answer in time") : r.body) + ")"};
      co_return a;
    }
    a.status = r.status;
    a.body = json::parse(r.body, nullptr, false);
    if (a.body.is_discarded()) {
      a.error = Error{eng::kCloudErrorServer,
                      "the server's answer is not JSON (status " + std::to_string(a.status) + ")"};
      co_return a;
    }
    if (a.status < 200 || a.status > 299) {
      std::string msg =
          a.body.is_object() && a.body.contains("message") && a.body["message"].is_string()
              ? a.body["message"].get<std::string>()
              : "status " + std::to_string(a.status);
      a.error = CodeFor(a.status, msg);
    }
    co_return a;
  }

  // One request; `idempotent` ones are tried again after a network failure or a 5xx answer.
  Co<Answer> Send(std::string method, std::string path, std::optional<json> body, bool withSession,
                  bool idempotent) {
    Answer a;
    int attempts = idempotent ? std::max(1, options.attempts) : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      a = co_await Once(method, path, body, withSession);
      a.retried = attempt > 1;
      bool transient = a.status == 0 ? a.transient : a.status >= 500;
      if (!transient || attempt == attempts) break;
      co_await PauseAwait{options.retryPauseMs * attempt, pump};
    }
    co_return a;
  }

  // A request of the signed-in player: renews the session when half its life has passed, and
  // logs in again once when the server no longer knows it.
  Co<Answer> Player(std::string method, std::string path, std::optional<json> body,
                    bool idempotent) {
    if (session.empty()) {
      Answer a;
      a.error = Error{eng::kCloudErrorNotSignedIn, "nobody is signed in to the cloud"};
      co_return a;
    }
    int64_t now = NowSeconds();
    if (sessionExpires > 0 && now >= sessionIssued + (sessionExpires - sessionIssued) / 2) {
      Answer r = co_await Send("POST", "/v1/sessions/refresh", std::nullopt, true, false);
      if (!r.error) TakeSession(r.body);
    }
    Answer a = co_await Send(method, path, body, true, idempotent);
    if (a.status == 401 && !accountToken.empty()) {
      if (co_await Relogin()) a = co_await Send(method, path, body, true, idempotent);
    }
    co_return a;
  }

  void TakeSession(const json& body) {
    if (!body.is_object() || !body.contains("session") || !body["session"].is_string()) return;
    session = body["session"];
    sessionIssued = NowSeconds();
    sessionExpires = body.contains("expiresAt") && body["expiresAt"].is_number_integer()
                         ? body["expiresAt"].get<int64_t>()
                         : 0;
  }

  Co<Answer> LoginRequest() {
    json body{{"unionId", unionId}, {"displayName", displayName}, {"accountToken", accountToken}};
    // Safe to send again: the account's user is found or made by its union id.
    co_return co_await Send("POST", "/v1/sessions", body, false, true);
  }

  Co<bool> Relogin() {
    Answer a = co_await LoginRequest();
    if (a.error) {
      log.Warn("cloud: the session expired and logging in again failed: " + a.error->message);
      co_return false;
    }
    TakeSession(a.body);
    co_return !session.empty();
  }

  void NoteDay(const json& body) {
    if (body.is_object() && body.contains("dayEndsAt") && body["dayEndsAt"].is_number_integer())
      dayEndsAt = body["dayEndsAt"].get<int64_t>();
  }

  Result<CloudUser> UserFrom(const json& body) {
    if (!body.is_object() || !body.contains("id") || !body["id"].is_string())
      return Error{eng::kCloudErrorServer, "the server's user answer has no id"};
    CloudUser u;
    u.id = body["id"];
    std::string bad;
    if (body.contains("keys") && !KeysOf(body["keys"], u.keys, bad))
      return Error{eng::kCloudErrorServer, "the server's user key \"" + bad + "\" cannot be read"};
    return u;
  }

  Result<std::vector<LeaderboardRow>> RowsFrom(const json& body) {
    NoteDay(body);
    if (!body.is_object() || !body.contains("rows") || !body["rows"].is_array())
      return Error{eng::kCloudErrorServer, "the server's leaderboard answer has no rows"};
    std::vector<LeaderboardRow> rows;
    for (auto& r : body["rows"]) {
      if (!r.is_object() || !r.contains("rank") || !r["rank"].is_number_integer() ||
          !r.contains("userId") || !r["userId"].is_string() || !r.contains("value") ||
          !r["value"].is_number())
        return Error{eng::kCloudErrorServer, "a leaderboard row of the server cannot be read"};
      LeaderboardRow row;
      row.rank = r["rank"].get<int>();
      row.userId = r["userId"];
      row.value = r["value"].get<double>();
      std::string bad;
      if (r.contains("userKeys") && !KeysOf(r["userKeys"], row.userKeys, bad))
        return Error{eng::kCloudErrorServer,
                     "a leaderboard row's key \"" + bad + "\" cannot be read"};
      rows.push_back(std::move(row));
    }
    return rows;
  }
};

// ---------------------------------------------------------------- the queue of calls
struct WebCloud::Job {
  Co<bool> co;
  std::function<void()> close;  // answers the call with kCloudErrorClosed (unless answered)
};

namespace {

template <class T, class F>
Co<bool> AnswerJob(F f, WebCloud::Conn& c, eng::Promise<T> p) {
  T r = co_await f(c);
  p.Set(std::move(r));
  co_return true;
}

}  // namespace

template <class T, class F>
eng::Async<T> WebCloud::Run(F job) {
  auto made = eng::MakeAsync<T>();
  eng::Promise<T> promise = made.first;
  eng::Async<T> async = made.second;
  auto j = std::make_unique<Job>(
      Job{AnswerJob<T>(std::move(job), *conn_, promise), [promise] {
            promise.Set(T(Error{eng::kCloudErrorClosed, "the cloud client is shutting down"}));
          }});
  jobs_.push_back(std::move(j));
  Pump();
  return async;
}

// Starts the next call once the one running has finished; called after every answer.
void WebCloud::Pump() {
  if (pumping_) return;
  pumping_ = true;
  while (true) {
    if (running_ && running_->co.Done()) running_.reset();
    if (running_ || jobs_.empty()) break;
    running_ = std::move(jobs_.front());
    jobs_.pop_front();
    running_->co.Start();  // up to its first request
  }
  pumping_ = false;
}

WebCloud::WebCloud(eng::Log& log, eng::CloudCredentials initial, WebCloudOptions options)
    : log_(log), conn_(std::make_unique<Conn>(log, std::move(initial), options, dayEndsAt_)) {
  conn_->pump = [this, life = std::weak_ptr<int>(life_)] {
    if (life.lock()) Pump();
  };
}

WebCloud::~WebCloud() {
  life_.reset();
  if (running_) running_->close();
  for (auto& j : jobs_) j->close();
  running_.reset();  // its request's answer, when it comes, finds nobody
  jobs_.clear();
}

void WebCloud::Initialize(const eng::CloudCredentials& c) {
  // Same origin: the page's server whatever the set's URL says; the app's id and token count.
  Run<Status>([c](Conn& conn) -> Co<Status> {
    if (conn.creds.clientId != c.clientId) {
      conn.session.clear();  // a session belongs to one app
      conn.versions.clear();
    }
    conn.creds.clientId = c.clientId;
    conn.creds.clientToken = c.clientToken;
    co_return Status(eng::Done{});
  });
  log_.Info("cloud: the page's own server, client " + c.clientId);
}

eng::Async<Result<CloudUser>> WebCloud::CurrentUser() {
  return Run<Result<CloudUser>>([](Conn& c) -> Co<Result<CloudUser>> {
    auto a = co_await c.Player("GET", "/v1/users/me", std::nullopt, true);
    if (a.error) co_return *a.error;
    co_return c.UserFrom(a.body);
  });
}

eng::Async<Result<CloudUser>> WebCloud::LoginWithAccount(const std::string& unionId,
                                                         const std::string& displayName) {
  std::string token = accountToken_ ? accountToken_() : "";
  return Run<Result<CloudUser>>([unionId, displayName, token](Conn& c) -> Co<Result<CloudUser>> {
    if (unionId.empty() || token.empty())
      co_return Error{eng::kCloudErrorBadRequest,
                      "logging in needs the platform account and its token"};
    c.unionId = unionId;
    c.displayName = displayName;
    c.accountToken = token;
    auto a = co_await c.LoginRequest();
    if (a.error) co_return *a.error;
    c.TakeSession(a.body);
    if (c.session.empty()) co_return Error{eng::kCloudErrorServer, "the server gave no session"};
    auto user = c.UserFrom(a.body.contains("user") ? a.body["user"] : json());
    if (user) c.userId = user->id;
    co_return user;
  });
}

eng::Async<Status> WebCloud::SaveUser(CloudUser& user) {
  const std::map<std::string, values::Value> changed = Changed(user);
  if (std::string why = values::CheckKeys(changed); !why.empty())  // the server would refuse it
    return eng::ReadyAsync(Status(Error{eng::kCloudErrorBadRequest, why}));
  json body{{"keys", values::KeysJson(changed)}};
  return Run<Status>([body](Conn& c) -> Co<Status> {
    auto a = co_await c.Player("PATCH", "/v1/users/me", body, true);
    if (a.error) co_return *a.error;
    co_return Status(eng::Done{});
  });
}

eng::Async<Status> WebCloud::LogOut() {
  return Run<Status>([hook = onLogOut_](Conn& c) -> Co<Status> {
    if (!c.session.empty()) {
      auto a = co_await c.Send("DELETE", "/v1/sessions/current", std::nullopt, true, true);
      // A session the server no longer knows (401) is logged out all the same. Any other
      // failure keeps it, with the account, so the player stays signed in and saving.
      if (a.error && a.status != 401) co_return *a.error;
      c.session.clear();
      c.userId.clear();
      c.accountToken.clear();
      c.versions.clear();
    }
    if (hook) hook();
    co_return Status(eng::Done{});
  });
}

eng::Async<Result<std::string>> WebCloud::SaveObject(CloudObject& obj) {
  using R = Result<std::string>;
  if (!values::IsName(obj.className))
    return eng::ReadyAsync(R(Error{eng::kCloudErrorBadRequest, "bad class name"}));
  if (!obj.id.empty() && !IsHexId(obj.id))
    return eng::ReadyAsync(R(Error{eng::kCloudErrorNotFound, "no object " + obj.id}));
  const std::map<std::string, values::Value> changed = Changed(obj);
  if (std::string why = values::CheckKeys(changed); !why.empty())  // the server would refuse it
    return eng::ReadyAsync(R(Error{eng::kCloudErrorBadRequest, why}));
  bool isNew = obj.id.empty();
  if (isNew) obj.id = services::RandomId128();  // chosen here, so a retried create cannot make two
  json keys = values::KeysJson(changed);
  std::string cls = obj.className, id = obj.id;
  return Run<R>([=](Conn& c) -> Co<R> {
    std::string path = "/v1/objects/" + cls;
    std::string versionKey = cls + "/" + id;
    if (isNew) {
      json body{{"id", id}, {"keys", keys}};
      auto a = co_await c.Player("POST", path, body, true);
      if (a.error) co_return *a.error;
      c.versions[versionKey] = a.body.value("version", int64_t{1});
      co_return id;
    }
    path += "/" + id;
    json body{{"keys", keys}};
    if (auto v = c.versions.find(versionKey); v != c.versions.end()) body["version"] = v->second;
    auto a = co_await c.Player("PATCH", path, body, true);
    if (a.error && a.error->code == eng::kCloudErrorConflict && a.retried) {
      // The try whose answer was lost may have been applied: then the stored keys are these.
      auto now = co_await c.Player("GET", path, std::nullopt, true);
      if (!now.error && now.body.is_object() && now.body.contains("keys") &&
          now.body["keys"].is_object()) {
        const json& stored = now.body["keys"];
        bool applied = true;
        for (auto& [k, v] : keys.items()) applied = applied && stored.contains(k) && stored[k] == v;
        if (applied) {
          c.versions[versionKey] = now.body.value("version", int64_t{0});
          co_return id;
        }
      }
    }
    // A conflict goes back to the caller, who joins its keys with the stored ones.
    if (a.error) co_return *a.error;
    c.versions[versionKey] = a.body.value("version", int64_t{0});
    co_return id;
  });
}

eng::Async<Result<CloudObject>> WebCloud::FetchObject(const std::string& className,
                                                      const std::string& id) {
  using R = Result<CloudObject>;
  if (!values::IsName(className) || !IsHexId(id))
    return eng::ReadyAsync(R(Error{eng::kCloudErrorNotFound, "no object " + className + "/" + id}));
  return Run<R>([className, id](Conn& c) -> Co<R> {
    auto a = co_await c.Player("GET", "/v1/objects/" + className + "/" + id, std::nullopt, true);
    if (a.error) co_return *a.error;
    CloudObject obj;
    obj.className = className;
    obj.id = a.body.is_object() ? a.body.value("id", std::string()) : std::string();
    std::string bad;
    if (obj.id != id || !a.body.contains("keys") || !KeysOf(a.body["keys"], obj.keys, bad))
      co_return Error{eng::kCloudErrorServer,
                      "the server's object answer cannot be read (" + bad + ")"};
    if (a.body.contains("version") && a.body["version"].is_number_integer())
      c.versions[className + "/" + id] = a.body["version"].get<int64_t>();
    co_return obj;
  });
}

eng::Async<Status> WebCloud::UpdateStatistic(const CloudUser& user, const std::string& statistic,
                                             double value, bool force) {
  if (!values::IsName(statistic) || !std::isfinite(value))
    return eng::ReadyAsync(
        Status(Error{eng::kCloudErrorBadRequest, "bad statistic name or value"}));
  if (user.id.empty())
    return eng::ReadyAsync(Status(Error{eng::kCloudErrorNotSignedIn, "the user has no id"}));
  // One request id for every try of this post: the server answers a retry like the first.
  json body{{"value", value}, {"force", force}, {"requestId", services::RandomId128()}};
  std::string path = "/v1/leaderboards/" + statistic + "/users/" + user.id + "/scores";
  return Run<Status>([body, path](Conn& c) -> Co<Status> {
    auto a = co_await c.Player("POST", path, body, true);
    if (a.error) co_return *a.error;
    c.NoteDay(a.body);
    co_return Status(eng::Done{});
  });
}

eng::Async<Result<std::vector<LeaderboardRow>>> WebCloud::GetResults(
    const std::string& statistic, int version, int skip, int limit,
    const std::vector<std::string>& includeUserKeys) {
  using R = Result<std::vector<LeaderboardRow>>;
  if (!values::IsName(statistic))
    return eng::ReadyAsync(R(Error{eng::kCloudErrorBadRequest, "bad statistic name"}));
  if (limit <= 0) return eng::ReadyAsync(R(std::vector<LeaderboardRow>{}));
  std::string path = "/v1/leaderboards/" + statistic + "?day=" + std::to_string(version) +
                     "&skip=" + std::to_string(std::max(skip, 0)) +
                     "&limit=" + std::to_string(std::min(limit, 100));
  std::string keys;
  for (auto& k : includeUserKeys) {
    if (!values::IsName(k))
      return eng::ReadyAsync(R(Error{eng::kCloudErrorBadRequest, "bad key name " + k}));
    keys += (keys.empty() ? "" : ",") + k;
  }
  if (!keys.empty()) path += "&keys=" + keys;
  return Run<R>([path](Conn& c) -> Co<R> {
    auto a = co_await c.Player("GET", path, std::nullopt, true);
    if (a.error) co_return *a.error;
    co_return c.RowsFrom(a.body);
  });
}

eng::Async<Result<std::vector<LeaderboardRow>>> WebCloud::GetResultsAroundUser(
    const std::string& statistic, const CloudUser& user, int version, int skip, int limit) {
  using R = Result<std::vector<LeaderboardRow>>;
  if (!values::IsName(statistic))
    return eng::ReadyAsync(R(Error{eng::kCloudErrorBadRequest, "bad statistic name"}));
  if (!IsHexId(user.id))
    return eng::ReadyAsync(R(Error{eng::kCloudErrorNotSignedIn, "the user has no id"}));
  std::string path = "/v1/leaderboards/" + statistic + "/around/" + user.id +
                     "?day=" + std::to_string(version) + "&skip=" + std::to_string(skip) +
                     "&limit=" + std::to_string(std::clamp(limit, 1, 100));
  return Run<R>([path](Conn& c) -> Co<R> {
    auto a = co_await c.Player("GET", path, std::nullopt, true);
    if (a.error) co_return *a.error;
    co_return c.RowsFrom(a.body);
  });
}

}  // namespace web

// The page's answer to sb_fetch (library.js).
extern "C" EMSCRIPTEN_KEEPALIVE void sb_fetch_done(void* token, int status, const char* body,
                                                   int length) {
  auto* t = static_cast<std::weak_ptr<web::Wakeup>*>(token);
  if (auto w = t->lock()) w->reply = web::Reply{status, std::string(body, size_t(length))};
  web::Wake(t);
}
