/*
 * Carries cloud calls to a server as JSON requests and turns the answers into users, objects and
 * leaderboard rows. Bad names, object ids and keys are answered at once on the caller's side;
 * other calls become coroutines that Run schedules, all working on one shared Session. Inside it
 * the layers build on each other: Player looks after the login, Send repeats failed tries, and
 * Once makes a single exchange through the transport. The Session remembers the login and the
 * object versions for later calls, so LoginWithAccount has to succeed before the player's requests
 * can.
 */
#include "services/ServerCloud.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "services/CloudAnswers.h"
#include "services/CloudValues.h"
#include "services/RandomId.h"
#include "values/StoredValue.h"
#include "values/ValueJson.h"

namespace services {

using namespace eng;  // the platform types these services implement

using nlohmann::json;

// ---------------------------------------------------------------- where the calls run
struct ServerCloud::Session {
  Session(Log& l, CloudCredentials c, ServerCloudOptions o, ServerTransport& t,
          std::atomic<int64_t>& dayEnds)
      : log(l), creds(std::move(c)), options(o), transport(t), dayEndsAt(dayEnds) {}

  // The log, the transport and the day's end are borrowed, so they have to outlive the Session.
  Log& log;
  CloudCredentials creds;
  ServerCloudOptions options;
  ServerTransport& transport;
  std::atomic<int64_t>& dayEndsAt;

  std::string session;  // a secret
  // Both in seconds: the issue time is read from the local clock, the expiry comes from the
  // server. An expiry of 0 means the server gave none, and Player then does not renew early.
  int64_t sessionIssued = 0, sessionExpires = 0;
  std::string userId;
  std::string unionId, displayName, accountToken;  // for logging in again (token: a secret)
  std::map<std::string, int64_t> versions;         // "class/id" -> last version seen

  struct Answer {
    // Stays 0 when no answer arrived, which is how Send tells a network failure from a refusal by
    // the server.
    int status = 0;
    json body;
    std::optional<Error> error;  // set unless 2xx
    bool transient = false;      // a network failure that another try may get past
    bool retried = false;        // an earlier try failed: it may have been applied all the same
  };

  // Makes one exchange and reports each kind of failure in the Answer: the transport's own error,
  // a body that is not JSON, or a status outside 2xx. The parameters are taken by value because
  // the coroutine may still be suspended when the caller's temporaries are gone.
  Flow<Answer> Once(std::string method, std::string path, std::optional<json> body,
                    bool withSession) {
    ServerRequest req;
    req.server = creds.serverUrl;
    req.method = std::move(method);
    req.path = std::move(path);
    req.headers = {{"X-Client-Id", creds.clientId}, {"X-Client-Token", creds.clientToken}};
    if (withSession) req.headers.emplace_back("Authorization", "Bearer " + session);
    // Bytes that are not valid UTF-8 are written as the replacement character; the default handler
    // would throw on them.
    if (body) req.body = body->dump(-1, ' ', false, json::error_handler_t::replace);
    // The request lives in this coroutine's frame, which stays in place while it is suspended, so
    // capturing it by reference holds until the transport takes it over.
    ServerReply r = co_await Answered<ServerReply>([this, &req](Answered<ServerReply>::Done done) {
      transport.Exchange(std::move(req), std::move(done));
    });
    Answer a;
    if (r.failure) {
      a.error = std::move(r.failure);
      a.transient = r.transient;
      co_return a;
    }
    a.status = r.status;
    // Parses without exceptions. An empty body is not JSON either, so even a 2xx answer has to
    // carry some.
    a.body = json::parse(r.body, nullptr, false);
    if (a.body.is_discarded()) {
      a.error = Error{kCloudErrorServer,
                      "the server's answer is not JSON (status " + std::to_string(a.status) + ")"};
      co_return a;
    }
    if (a.status < 200 || a.status > 299) {
      // Prefers the server's own message and otherwise names the status, as in "status 503".
      std::string msg =
          a.body.is_object() && a.body.contains("message") && a.body["message"].is_string()
              ? a.body["message"].get<std::string>()
              : "status " + std::to_string(a.status);
      a.error = CodeFor(a.status, msg);
    }
    co_return a;
  }

  // One request; `idempotent` ones are tried again after a transient failure or a 5xx answer.
  Flow<Answer> Send(std::string method, std::string path, std::optional<json> body,
                    bool withSession, bool idempotent) {
    Answer a;
    // At least one try is made, even if the options ask for zero or fewer.
    int attempts = idempotent ? std::max(1, options.attempts) : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
      // Looked at before each try, so a shutdown during a pause ends the loop instead of starting
      // another exchange.
      if (transport.Closing()) {
        a.error = Error{kCloudErrorClosed, "the cloud client is shutting down"};
        co_return a;
      }
      a = co_await Once(method, path, body, withSession);
      // SaveObject needs this to tell a real conflict from one caused by its own earlier try.
      a.retried = attempt > 1;
      // Without an answer the transport decides whether another try makes sense; with one, only a
      // 5xx does. So 503 is tried again, while 404, or a 200 with an unreadable body, is final.
      bool transient = a.status == 0 ? a.transient : a.status >= 500;
      if (!transient || attempt == attempts) break;
      // The pause grows with each try: with three attempts and a pause of 200 ms it waits 200,
      // then 400, and not at all after the last.
      const int ms = options.retryPauseMs * attempt;
      co_await Answered<bool>(
          [this, ms](Answered<bool>::Done done) { transport.Pause(ms, std::move(done)); });
    }
    co_return a;
  }

  // A request of the signed-in player: renews the session when half its life has passed, and
  // logs in again once when the server no longer knows it.
  Flow<Answer> Player(std::string method, std::string path, std::optional<json> body,
                      bool idempotent) {
    if (session.empty()) {
      Answer a;
      a.error = Error{kCloudErrorNotSignedIn, "nobody is signed in to the cloud"};
      co_return a;
    }
    int64_t now = NowSeconds();
    // A session issued at 1000 that expires at 4600 is renewed from 2800 on. Renewal happens only
    // when a request is made; no timer runs for it.
    if (sessionExpires > 0 && now >= sessionIssued + (sessionExpires - sessionIssued) / 2) {
      // Sent once, and a failure is ignored: the old session may still be good, and if it is not,
      // the request below gets a 401 and leads to a new login.
      Answer r = co_await Send("POST", "/v1/sessions/refresh", std::nullopt, true, false);
      if (!r.error) TakeSession(r.body);
    }
    Answer a = co_await Send(method, path, body, true, idempotent);
    // Logging in again needs the account token, which LogOut clears. The request is repeated once;
    // a second 401 goes to the caller.
    if (a.status == 401 && !accountToken.empty()) {
      if (co_await Relogin()) a = co_await Send(method, path, body, true, idempotent);
    }
    co_return a;
  }

  // An answer without a session string changes nothing, so the session held before stays in use.
  void TakeSession(const json& body) {
    if (!body.is_object() || !body.contains("session") || !body["session"].is_string()) return;
    session = body["session"];
    sessionIssued = NowSeconds();
    sessionExpires = body.contains("expiresAt") && body["expiresAt"].is_number_integer()
                         ? body["expiresAt"].get<int64_t>()
                         : 0;
  }

  // Builds its body from the stored account fields, so LoginWithAccount must fill them first. It
  // goes out without a session, since there may be none or only an expired one.
  Flow<Answer> LoginRequest() {
    json body{{"unionId", unionId}, {"displayName", displayName}, {"accountToken", accountToken}};
    // Safe to send again (a kept-alive connection the server has since closed fails the first
    // try): the account's user is found or made by its union id, and a second session only
    // expires unused.
    co_return co_await Send("POST", "/v1/sessions", body, false, true);
  }

  // Uses the account of the last LoginWithAccount. The known object versions are kept, as the
  // player is still the same.
  Flow<bool> Relogin() {
    Answer a = co_await LoginRequest();
    if (a.error) {
      log.Warn("cloud: the session expired and logging in again failed: " + a.error->message);
      co_return false;
    }
    TakeSession(a.body);
    co_return !session.empty();
  }

  // Answers without a whole-number day end leave the last known one standing. The value is atomic,
  // so it can be read outside the flows while one of them stores it.
  void NoteDay(const json& body) {
    if (body.is_object() && body.contains("dayEndsAt") && body["dayEndsAt"].is_number_integer())
      dayEndsAt.store(body["dayEndsAt"].get<int64_t>());
  }

  // An answer without keys gives a user with none, but one key that cannot be read fails the whole
  // user instead of dropping that key unnoticed.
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
    // Done before the rows are checked, so the day's end is learned even from an answer whose rows
    // are then refused.
    NoteDay(body);
    if (!body.is_object() || !body.contains("rows") || !body["rows"].is_array())
      return Error{kCloudErrorServer, "the server's leaderboard answer has no rows"};
    std::vector<LeaderboardRow> rows;
    for (auto& r : body["rows"]) {
      // One malformed row refuses the whole answer; skipping it would leave a gap in the ranking
      // that the caller could not see.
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

namespace {

// The top of a call: its flow's result answers the promise. A flow that throws (an answer the
// code did not expect) is logged and answered as a server error.
template <class T>
Flow<bool> Answer(const char* what, std::function<Flow<T>(ServerCloud::Session&)> job,
                  ServerCloud::Session& s, Promise<T> p) {
  // Stays empty only if the job threw. The job is a parameter of this coroutine for a reason: a
  // lambda coroutine reads its captures from the lambda object, so that object has to live in this
  // frame until the flow has ended.
  std::optional<T> r;
  std::string failure;
  try {
    r = co_await job(s);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!r) {
    s.log.Error(std::string("cloud: ") + what + " failed: " + failure);
    // The promise is settled on this path as well, or the caller would wait for an answer that
    // does not come.
    r = T(Error{kCloudErrorServer, failure});
  }
  p.Set(std::move(*r));
  co_return true;
}

}  // namespace

// ---------------------------------------------------------------- the caller's side
ServerCloud::ServerCloud(Log& log, CloudCredentials initial, ServerCloudOptions options,
                         std::unique_ptr<ServerTransport> transport, bool sameOrigin)
    : log_(log),
      sameOrigin_(sameOrigin),
      transport_(std::move(transport)),
      session_(
          std::make_unique<Session>(log, std::move(initial), options, *transport_, dayEndsAt_)) {}

// Defaulted here and not in the class, because destroying the owned Session needs its full
// definition, which stands in this file.
ServerCloud::~ServerCloud() = default;

template <class T>
Async<T> ServerCloud::Run(const char* what, std::function<Flow<T>(Session&)> job) {
  // The promise is shared by two paths: the flow answers it with its result, and the function
  // beside it in the Call can answer it with an Error without the flow's help.
  auto [promise, async] = MakeAsync<T>();
  Schedule(Call{Answer<T>(what, std::move(job), *session_, promise),
                [p = promise](Error e) { p.Set(T(std::move(e))); }});
  return async;
}

void ServerCloud::Initialize(const CloudCredentials& c) {
  const bool sameOrigin = sameOrigin_;
  // The change is made inside a flow, as the Session's fields are used by flows, and the returned
  // Async is dropped because nobody waits for it. If only the client token differs, the session
  // and the versions stay.
  Run<Status>("Initialize", [c, sameOrigin](Session& s) -> Flow<Status> {
    // A session belongs to one server and app.
    if ((!sameOrigin && s.creds.serverUrl != c.serverUrl) || s.creds.clientId != c.clientId) {
      s.session.clear();
      // These versions were counted for the other server's or app's objects and mean nothing for
      // the new one.
      s.versions.clear();
    }
    if (sameOrigin) {
      // The address given to the constructor stays; the one in the new credentials is not used
      // when the server is the page's own.
      s.creds.clientId = c.clientId;
      s.creds.clientToken = c.clientToken;
    } else {
      s.creds = c;
    }
    co_return Status(Done{});
  });
  if (sameOrigin_)
    log_.Info("cloud: the page's own server, client " + c.clientId);
  else
    log_.Info("cloud: server " + c.serverUrl + ", client " + c.clientId);
}

Async<Result<CloudUser>> ServerCloud::CurrentUser() {
  return Run<Result<CloudUser>>("CurrentUser", [](Session& s) -> Flow<Result<CloudUser>> {
    // Asks the server each time instead of answering from what the login returned, so the keys are
    // the ones stored now.
    auto a = co_await s.Player("GET", "/v1/users/me", std::nullopt, true);
    if (a.error) co_return *a.error;
    co_return s.UserFrom(a.body);
  });
}

Async<Result<CloudUser>> ServerCloud::LoginWithAccount(const std::string& unionId,
                                                       const std::string& displayName) {
  // The token is fetched on the caller's side and copied into the flow. Without a token source it
  // is empty, and the flow refuses the login before sending anything.
  std::string token = accountToken_ ? accountToken_() : "";
  return Run<Result<CloudUser>>(
      "LoginWithAccount", [unionId, displayName, token](Session& s) -> Flow<Result<CloudUser>> {
        if (unionId.empty() || token.empty())
          co_return Error{kCloudErrorBadRequest,
                          "logging in needs the platform account and its token"};
        // Stored before the request because LoginRequest reads them from the Session, and kept
        // afterwards so that Relogin can do the same.
        s.unionId = unionId;
        s.displayName = displayName;
        s.accountToken = token;
        auto a = co_await s.LoginRequest();
        if (a.error) co_return *a.error;
        s.TakeSession(a.body);
        if (s.session.empty()) co_return Error{kCloudErrorServer, "the server gave no session"};
        // A missing user is passed on as null, which UserFrom answers with its "no id" error.
        auto user = s.UserFrom(a.body.contains("user") ? a.body["user"] : json());
        if (user) s.userId = user->id;
        co_return user;
      });
}

Async<Status> ServerCloud::SaveUser(CloudUser& user) {
  // Only the changed keys are sent. The body is built before Run, as the flow may still be running
  // when the caller has altered or dropped its user.
  const std::map<std::string, values::Value> changed = Changed(user);
  if (std::string why = values::CheckKeys(changed); !why.empty())  // the server would refuse it
    return ReadyAsync(Status(Error{kCloudErrorBadRequest, why}));
  json body{{"keys", values::KeysJson(changed)}};
  return Run<Status>("SaveUser", [body](Session& s) -> Flow<Status> {
    auto a = co_await s.Player("PATCH", "/v1/users/me", body, true);
    if (a.error) co_return *a.error;
    co_return Status(Done{});
  });
}

Async<Status> ServerCloud::LogOut() {
  return Run<Status>("LogOut", [hook = onLogOut_](Session& s) -> Flow<Status> {
    if (!s.session.empty()) {
      // Goes through Send and not Player: there a 401 would log the player in again just to end
      // the new session.
      auto a = co_await s.Send("DELETE", "/v1/sessions/current", std::nullopt, true, true);
      // A session the server no longer knows (401) is logged out all the same. Any other
      // failure keeps it, with the account, so the player stays signed in and saving.
      if (a.error && a.status != 401) co_return *a.error;
      s.session.clear();
      s.userId.clear();
      // Without the token, Player can no longer log this account in again by itself.
      s.accountToken.clear();
      s.versions.clear();
    }
    // Also reached when no session was held, so the log-out hook runs even if nobody was signed in
    // to the cloud.
    if (hook) hook();
    co_return Status(Done{});
  });
}

Async<Result<std::string>> ServerCloud::SaveObject(CloudObject& obj) {
  using R = Result<std::string>;
  if (!values::IsName(obj.className))
    return ReadyAsync(R(Error{kCloudErrorBadRequest, "bad class name"}));
  // An empty id means a new object; any other must have the form of an id, or no such object can
  // exist and no request is sent.
  if (!obj.id.empty() && !IsHexId(obj.id))
    return ReadyAsync(R(Error{kCloudErrorNotFound, "no object " + obj.id}));
  const std::map<std::string, values::Value> changed = Changed(obj);
  if (std::string why = values::CheckKeys(changed); !why.empty())  // the server would refuse it
    return ReadyAsync(R(Error{kCloudErrorBadRequest, why}));
  bool isNew = obj.id.empty();
  if (isNew) obj.id = RandomId128();  // chosen here, so a retried create cannot make two
  // Keys, class and id are copied out here, so the flow does not touch the caller's object after
  // this method has returned.
  json keys = values::KeysJson(changed);
  std::string cls = obj.className, id = obj.id;
  return Run<R>("SaveObject", [=](Session& s) -> Flow<R> {
    std::string path = "/v1/objects/" + cls;
    std::string versionKey = cls + "/" + id;
    if (isNew) {
      json body{{"id", id}, {"keys", keys}};
      auto a = co_await s.Player("POST", path, body, true);
      if (a.error) co_return *a.error;
      // A created object starts at version 1 unless the server says otherwise. If the body is no
      // JSON object, value() throws, and the wrapper around the flow answers with a server error.
      s.versions[versionKey] = a.body.value("version", int64_t{1});
      co_return id;
    }
    path += "/" + id;
    json body{{"keys", keys}};
    // Tells the server which version the keys were made from, so it can answer with a conflict if
    // the object has moved on. An object neither fetched nor saved in this session has no known
    // version and is sent without one.
    if (auto v = s.versions.find(versionKey); v != s.versions.end()) body["version"] = v->second;
    auto a = co_await s.Player("PATCH", path, body, true);
    // Say the first try moved the object from version 5 to 6 and its answer was lost: the second
    // still says 5 and is refused, though the save worked. Only a repeated request can be in this
    // position, hence the check of `retried`.
    if (a.error && a.error->code == kCloudErrorConflict && a.retried) {
      // The try whose answer was lost may have been applied: then the stored keys are these.
      auto now = co_await s.Player("GET", path, std::nullopt, true);
      if (!now.error && now.body.is_object() && now.body.contains("keys") &&
          now.body["keys"].is_object()) {
        const json& stored = now.body["keys"];
        bool applied = true;
        // Only the keys of this save are compared; other keys of the stored object do not matter
        // here.
        for (auto& [k, v] : keys.items()) applied = applied && stored.contains(k) && stored[k] == v;
        if (applied) {
          // Takes over the version just read, so the next save starts from it and not from the
          // outdated one.
          s.versions[versionKey] = now.body.value("version", int64_t{0});
          co_return id;
        }
      }
    }
    // A conflict goes back to the caller: these keys were made from an older profile, and only
    // the caller can join them with the one stored now (FetchObject then takes its version).
    if (a.error) co_return *a.error;
    // Without this, the player's next save of the same object would send the old version and
    // conflict with this one.
    s.versions[versionKey] = a.body.value("version", int64_t{0});
    co_return id;
  });
}

Async<Result<CloudObject>> ServerCloud::FetchObject(const std::string& className,
                                                    const std::string& id) {
  using R = Result<CloudObject>;
  if (!values::IsName(className) || !IsHexId(id))
    return ReadyAsync(R(Error{kCloudErrorNotFound, "no object " + className + "/" + id}));
  return Run<R>("FetchObject", [className, id](Session& s) -> Flow<R> {
    auto a = co_await s.Player("GET", "/v1/objects/" + className + "/" + id, std::nullopt, true);
    if (a.error) co_return *a.error;
    CloudObject obj;
    obj.className = className;
    obj.id = a.body.is_object() ? a.body.value("id", std::string()) : std::string();
    std::string bad;
    // The id in the answer must be the one asked for, so a mixed-up or incomplete answer is not
    // taken for the player's object.
    if (obj.id != id || !a.body.contains("keys") || !KeysOf(a.body["keys"], obj.keys, bad))
      co_return Error{kCloudErrorServer, "the server's object answer cannot be read (" + bad + ")"};
    // Remembered for SaveObject: after a conflict, fetching the object is what lets the next save
    // name the current version.
    if (a.body.contains("version") && a.body["version"].is_number_integer())
      s.versions[className + "/" + id] = a.body["version"].get<int64_t>();
    co_return obj;
  });
}

Async<Status> ServerCloud::UpdateStatistic(const CloudUser& user, const std::string& statistic,
                                           double value, bool force) {
  // JSON has no form for NaN or infinity, and the library would write them as null, so they are
  // refused here.
  if (!values::IsName(statistic) || !std::isfinite(value))
    return ReadyAsync(Status(Error{kCloudErrorBadRequest, "bad statistic name or value"}));
  if (user.id.empty())
    return ReadyAsync(Status(Error{kCloudErrorNotSignedIn, "the user has no id"}));
  // One request id for every try of this post: the server answers a retry like the first.
  json body{{"value", value}, {"force", force}, {"requestId", RandomId128()}};
  std::string path = "/v1/leaderboards/" + statistic + "/users/" + user.id + "/scores";
  return Run<Status>("UpdateStatistic", [body, path](Session& s) -> Flow<Status> {
    auto a = co_await s.Player("POST", path, body, true);
    if (a.error) co_return *a.error;
    // A posted score's answer can carry the day's end too, so it is kept up to date without
    // fetching a leaderboard.
    s.NoteDay(a.body);
    co_return Status(Done{});
  });
}

Async<Result<std::vector<LeaderboardRow>>> ServerCloud::GetResults(
    const std::string& statistic, int version, int skip, int limit,
    const std::vector<std::string>& includeUserKeys) {
  using R = Result<std::vector<LeaderboardRow>>;
  if (!values::IsName(statistic))
    return ReadyAsync(R(Error{kCloudErrorBadRequest, "bad statistic name"}));
  // Asking for no rows is answered with an empty list and no request.
  if (limit <= 0) return ReadyAsync(R(std::vector<LeaderboardRow>{}));
  // Out-of-range paging is trimmed, not refused: a skip of -5 becomes 0 and a limit of 250 becomes
  // 100.
  std::string path = "/v1/leaderboards/" + statistic + "?day=" + std::to_string(version) +
                     "&skip=" + std::to_string(std::max(skip, 0)) +
                     "&limit=" + std::to_string(std::min(limit, 100));
  std::string keys;
  for (auto& k : includeUserKeys) {
    // Checked one by one because the names go into the address without escaping, joined by commas
    // as in "a,b".
    if (!values::IsName(k)) return ReadyAsync(R(Error{kCloudErrorBadRequest, "bad key name " + k}));
    keys += (keys.empty() ? "" : ",") + k;
  }
  if (!keys.empty()) path += "&keys=" + keys;
  return Run<R>("GetResults", [path](Session& s) -> Flow<R> {
    auto a = co_await s.Player("GET", path, std::nullopt, true);
    if (a.error) co_return *a.error;
    co_return s.RowsFrom(a.body);
  });
}

Async<Result<std::vector<LeaderboardRow>>> ServerCloud::GetResultsAroundUser(
    const std::string& statistic, const CloudUser& user, int version, int skip, int limit) {
  using R = Result<std::vector<LeaderboardRow>>;
  if (!values::IsName(statistic))
    return ReadyAsync(R(Error{kCloudErrorBadRequest, "bad statistic name"}));
  if (!IsHexId(user.id)) return ReadyAsync(R(Error{kCloudErrorNotSignedIn, "the user has no id"}));
  // Here a negative skip is passed on as it is, unlike in GetResults, and a limit below 1 becomes
  // 1 instead of giving an empty list.
  std::string path = "/v1/leaderboards/" + statistic + "/around/" + user.id +
                     "?day=" + std::to_string(version) + "&skip=" + std::to_string(skip) +
                     "&limit=" + std::to_string(std::clamp(limit, 1, 100));
  return Run<R>("GetResultsAroundUser", [path](Session& s) -> Flow<R> {
    auto a = co_await s.Player("GET", path, std::nullopt, true);
    if (a.error) co_return *a.error;
    // The rows take the same path as in GetResults, so both calls refuse malformed rows and learn
    // the day's end alike.
    co_return s.RowsFrom(a.body);
  });
}

}  // namespace services
