/*
 * Turns an HTTP request into a JSON answer. Handle picks the first route whose method and path
 * match, and Serve then checks the app, sweeps old data when due, checks the session and runs the
 * handler, whose Reply goes through Finish for encoding, metrics and logging. Score posts can also
 * enter through HandleWithoutWaiting, which either takes the request and answers through a
 * callback, or declines so that Handle must be used. Such posts run on after the call returns, so
 * they are counted and the destructor waits for them. Exceptions from the store or board become
 * 503 or 500 replies.
 */
#include "Api.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <regex>
#include <unordered_set>

#include "Secrets.h"
#include "values/StoredValue.h"
#include "values/ValueJson.h"

namespace sbs {

using nlohmann::json;

namespace {

constexpr int kMaxLimit = 100;
// Bounds skip in both directions where a route allows negative values: GetTop takes 0 to 100000,
// GetAround -100000 to 100000.
constexpr int kMaxSkip = 100000;
constexpr int64_t kRequestAnswerMs = 2 * 86400 * 1000LL;  // retries are answered this long
// Sweeps have no timer of their own. A request that finds the last one at least this old runs the
// next.
constexpr int64_t kSweepEveryMs = 60 * 1000;

// `code` is the fixed word for programs and `message` the text for people. Callers may add fields
// to the body, as PatchObject does with the current version.
Api::Reply Fail(int status, const std::string& code, const std::string& message) {
  return {status, {{"error", code}, {"message", message}}};
}

// The request body as a JSON object, or nullopt (then `why` says what is wrong). A key given
// twice in one object is refused (which one counts would be up to the parser), and so is a
// NUL character in any text (no storage keeps it whole).
std::optional<json> BodyObject(const HttpRequest& req, std::string& why) {
  // A stack, so that a key only clashes within its own object: {"a":{"a":1}} passes, {"a":1,"a":2}
  // is refused.
  std::vector<std::unordered_set<std::string>> open;  // the keys seen in each open object
  // Holds the first problem found; the later checks are skipped once it is set.
  std::string bad;
  auto check = [&](int, json::parse_event_t event, json& parsed) {
    using E = json::parse_event_t;
    auto hasNul = [](const std::string& t) { return t.find('\0') != std::string::npos; };
    if (event == E::object_start) {
      open.emplace_back();
    } else if (event == E::object_end) {
      if (!open.empty()) open.pop_back();
    } else if (event == E::key && bad.empty()) {
      // At a key event the parser passes the key itself as a string value.
      const auto& k = parsed.get_ref<const std::string&>();
      if (hasNul(k))
        bad = "a key holds a NUL character";
      else if (!open.empty() && !open.back().insert(k).second)
        bad = "the key \"" + k + "\" is given twice";
    } else if (event == E::value && bad.empty() && parsed.is_string() &&
               hasNul(parsed.get_ref<const std::string&>())) {
      bad = "a text holds a NUL character";
    }
    // Returning false would drop the value from the result. Keeping it lets parsing run to the
    // end, so a syntax error later in the body is still noticed.
    return true;
  };
  // The last argument turns exceptions off: broken JSON comes back as a discarded value. That is
  // tested before `bad`, so a body with both problems is reported as not JSON.
  json j = json::parse(req.body, check, false);
  if (j.is_discarded()) {
    why = "the body is not JSON";
    return std::nullopt;
  }
  if (!bad.empty()) {
    why = bad;
    return std::nullopt;
  }
  if (!j.is_object()) {
    why = "the body must be a JSON object";
    return std::nullopt;
  }
  return j;
}

// The whole text must be one decimal integer. "12x", "+5", " 5" and values beyond 64 bits fail;
// "-5" passes. After a failure `out` may still have been written ("12x" leaves 12), so callers
// must not use it.
bool ParseInt(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// ?name= as an integer in [lo, hi], `fallback` when absent; false for a bad value.
bool IntParam(const HttpRequest& req, const char* name, int64_t lo, int64_t hi, int64_t fallback,
              int64_t& out) {
  if (!req.HasParam(name)) {
    out = fallback;
    return true;
  }
  // Both bounds are inclusive. An empty text fails in ParseInt; it does not get the fallback.
  return ParseInt(req.Param(name), out) && out >= lo && out <= hi;
}

// The ranges are spelled out so that the result does not depend on the locale. Length is 8 to 128,
// both included.
bool IsRequestId(const std::string& s) {
  if (s.size() < 8 || s.size() > 128) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
          c == '_'))
      return false;
  return true;
}

// The form of user and object ids: exactly 32 characters, lower case, so "me" and upper-case hex
// both fail. Handlers use this to settle malformed ids before they ask for the record.
bool IsId(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string BearerToken(const HttpRequest& req) {
  std::string h = req.Header("Authorization");
  const std::string prefix = "Bearer ";
  // Another scheme, different letter case in "Bearer", or nothing after the space all give "",
  // which callers treat as not signed in.
  if (h.size() <= prefix.size() || h.compare(0, prefix.size(), prefix) != 0) return "";
  return h.substr(prefix.size());
}

// A burst of `perMinute`, refilled over a minute: the board's shared buckets, or this
// process's own.
std::unique_ptr<TokenBuckets> Buckets(Board& board, const char* name, double perMinute) {
  // The buckets take a rate per second and a size: 30 per minute becomes 0.5 per second with a
  // burst of 30. A null result means the board shares none.
  if (auto shared = board.SharedBuckets(name, perMinute / 60, perMinute)) return shared;
  return std::make_unique<RateLimiter>(perMinute / 60, perMinute);
}

// Wall-clock microseconds, read separately from clock_, so this need not agree exactly with the
// `now` a request works with.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The login and new-user limits may be shared through the board. scoreLimiter_ belongs to this
// object and is consulted in PostScoreClaimed; a board that posts in one step gets the same two
// settings with each post instead.
Api::Api(const ServerSettings& settings, Store& store, Board& board, const DayClock& clock,
         JsonLog& log, Metrics& metrics)
    : settings_(settings),
      store_(store),
      board_(board),
      clock_(clock),
      log_(log),
      metrics_(metrics),
      scoreLimiter_(settings.scorePostsPerSecond, settings.scoreBurst),
      loginLimiter_(Buckets(board, "login", settings.loginsPerMinute)),
      newUserLimiter_(Buckets(board, "newuser", settings.newUsersPerMinute)) {
  // Tokens are held as SHA-256 hashes, which CheckApp compares. If a client id is listed twice,
  // the later entry replaces the earlier one in both maps.
  for (auto& a : settings.apps) {
    appTokens_[a.clientId] = a.tokenSha256;
    publicKeys_[a.clientId] = {a.publicKeys.begin(), a.publicKeys.end()};
  }
  AddRoutes();
}

// Patterns must match the whole path, so a board's path does not also catch its "/around/" path.
// Capture groups are numbered from 1 in path order, and handlers read them by that number.
void Api::AddRoutes() {
  auto add = [this](const char* method, const std::string& pattern, const char* name, Access access,
                    Handler h) {
    // The regex is compiled once here and reused for each request.
    routes_.push_back({method, std::regex(pattern), name, access, h});
  };
  const Access app = Access::kApp, player = Access::kPlayer;
  const std::string cls = "([A-Za-z_][A-Za-z0-9_]{0,63})";
  // Deliberately loose: "me" and malformed ids still reach the handler, which answers them with
  // its own JSON error instead of the empty 404.
  const std::string id = "([^/]+)";
  add("POST", "/v1/sessions", "sessions.login", app, &Api::Login);
  add("POST", "/v1/sessions/refresh", "sessions.refresh", player, &Api::Refresh);
  add("DELETE", "/v1/sessions/current", "sessions.logout", player, &Api::LogOut);
  add("GET", "/v1/users/" + id, "users.get", player, &Api::GetUser);
  add("PATCH", "/v1/users/" + id, "users.patch", player, &Api::PatchUser);
  add("POST", "/v1/objects/" + cls, "objects.create", player, &Api::CreateObject);
  add("GET", "/v1/objects/" + cls + "/" + id, "objects.get", player, &Api::GetObject);
  add("PATCH", "/v1/objects/" + cls + "/" + id, "objects.patch", player, &Api::PatchObject);
  // The index of the route added next. HandleWithoutWaiting goes straight to it, so nothing may be
  // added between these two statements.
  scorePostRoute_ = routes_.size();
  add("POST", "/v1/leaderboards/" + cls + "/users/" + id + "/scores", "scores.post",
      Access::kPlayerInStep, &Api::PostScore);
  add("GET", "/v1/leaderboards/" + cls, "board.top", player, &Api::GetTop);
  add("GET", "/v1/leaderboards/" + cls + "/around/" + id, "board.around", player, &Api::GetAround);
  add("GET", "/v1/day", "day", app, &Api::GetDay);
}

HttpResponse Api::Handle(HttpRequest& req) {
  HttpResponse res;
  // Health and metrics are answered ahead of the route table, so they need no app headers and
  // leave no request log line. Health is 503 as soon as either the store or the board reports
  // trouble.
  if (req.method == "GET" && req.path == "/healthz") {
    bool ok = store_.Healthy() && board_.Healthy();
    res.status = ok ? 200 : 503;
    res.contentType = "application/json";
    res.body = json{{"ok", ok}}.dump();
    return res;
  }
  if (req.method == "GET" && req.path == "/metrics") {
    res.contentType = "text/plain; version=0.0.4";
    res.body = metrics_.Text();
    return res;
  }
  for (const Route& r : routes_) {
    std::smatch m;
    if (req.method != r.method || !std::regex_match(req.path, m, r.pattern)) continue;
    // The captures are copied into the request for the handlers; matches[0] is the whole path, so
    // the first group is matches[1].
    req.matches.assign(m.begin(), m.end());
    Serve(r.name, r.access, r.handler, req, res);
    return res;
  }
  // A known path with the wrong method also ends here, since both must match. Such requests do not
  // pass through Finish.
  res.status = 404;  // no route: an empty answer
  return res;
}

// Returns the refusal, or nullopt when the app is accepted. c.app is set just in the second case,
// so a refused request is logged with an empty app.
std::optional<Api::Reply> Api::CheckApp(const HttpRequest& req, Caller& c) const {
  std::string clientId = req.Header("X-Client-Id");
  std::string clientToken = req.Header("X-Client-Token");
  auto app = appTokens_.find(clientId);
  if (clientId.empty() || app == appTokens_.end() ||
      !Secrets::SameHash(app->second, Secrets::Sha256Hex(clientToken)))
    return Fail(403, "forbidden", "unknown app or wrong app token");
  c.app = clientId;
  return std::nullopt;
}

// The order of the checks decides which error a caller sees: app first, then session, then
// whatever the handler finds. All of it runs inside the try, so an exception still ends as a
// logged JSON reply.
void Api::Serve(const char* route, Access access, Handler h, const HttpRequest& req,
                HttpResponse& res) {
  auto start = std::chrono::steady_clock::now();
  Reply reply;
  Caller caller;
  try {
    if (auto wrongApp = CheckApp(req, caller)) {
      reply = *wrongApp;
    } else {
      int64_t now = clock_.NowMs();
      // Runs inside the request, after the app is accepted. If the sweep throws, this request gets
      // the failure reply.
      MaybeSweep(now);
      std::optional<Reply> refused;
      if (access != Access::kApp) {
        std::string token = BearerToken(req);
        if (token.empty()) {
          refused = Fail(401, "not_signed_in", "no session, or the session has expired");
        } else {
          caller.sessionHash = Secrets::Sha256Hex(token);
          // When the board can check the session as part of the post, the store lookup is put off.
          // PostScore must then go through AuthoriseScore before it relies on caller.user.
          if (access == Access::kPlayerInStep && board_.PostsOnce())
            caller.sessionChecked = false;
          else
            refused = CheckSession(caller, now);
        }
      }
      reply = refused ? *refused : (this->*h)(req, caller);
    }
  } catch (...) {
    reply = FailureOf(route, std::current_exception());
  }
  res = Finish(route, req.method, reply, caller, start);
}

// Serve's steps for a score post, with the board's post not waited for. Whatever needs the
// store (a sweep that is due, a session to look up, a refusal that must wait for the session's
// check) goes to Handle instead, so the answers and their order stay Serve's.
bool Api::HandleWithoutWaiting(HttpRequest& req, Done done) {
  // True means `done` is used for the outcome, perhaps before this returns. False means `done` was
  // not called and the caller must pass the request to Handle.
  try {
    if (!board_.PostsWithoutWaiting() || req.method != "POST") return false;
    const Route& route = routes_[scorePostRoute_];
    std::smatch m;
    if (!std::regex_match(req.path, m, route.pattern)) return false;
    const int64_t now = clock_.NowMs();
    // Just looks, without marking the sweep as done, so that Handle still finds it due and runs
    // it.
    if (SweepDue(now)) return false;
    auto start = std::chrono::steady_clock::now();
    Caller caller;
    std::optional<Reply> refused = CheckApp(req, caller);
    std::string token;
    if (!refused) {
      token = BearerToken(req);
      if (token.empty())
        refused = Fail(401, "not_signed_in", "no session, or the session has expired");
    }
    // These refusals need nothing but the headers, so they can be answered on the spot, in the
    // same order as in Serve.
    if (refused) {
      done(Finish(route.name, req.method, *refused, caller, start));
      return true;
    }
    req.matches.assign(m.begin(), m.end());
    ScoreInput in;
    // In these cases the session's own user or a session error has to be known before any reply.
    // The captures are cleared so that Handle gets the request as it came.
    if (!ParseScore(req, in).empty() || in.user == "me" || !IsId(in.user)) {
      req.matches.clear();
      return false;  // the session is checked in the store first
    }
    caller.sessionHash = Secrets::Sha256Hex(token);
    caller.sessionChecked = false;
    caller.user = in.user;  // the post checks that the session is theirs
    {
      // Counted before the board gets the post, because the callback may run at once or on another
      // thread. Counting afterwards could let it decrement first and let AwaitTaken return too
      // early.
      std::lock_guard lock(takenMutex_);
      ++taken_;
    }
    // The callback outlives this stack frame, so it holds copies of caller, start and the route
    // name, and owns `done`. It also uses `this`, which stays valid because the destructor waits
    // for taken_ to reach 0.
    board_.PostOnceThen(ScorePostOf(in, caller, now),
                        [this, caller, start, done = std::move(done), name = route.name](
                            const ScorePostResult& r, std::exception_ptr error) {
                          // An empty result hands the request back unanswered. Finish is skipped,
                          // so this attempt adds no log line or metric.
                          if (!error && r.outcome == ScorePostResult::kNoSession) {
                            done(std::nullopt);  // the store knows more (see PostScoreOnce)
                          } else {
                            Reply reply;
                            try {
                              // Rethrowing here sends the board's error, and anything thrown while
                              // the reply is built, through the same FailureOf.
                              if (error) std::rethrow_exception(error);
                              reply = ScoreReply(r);
                            } catch (...) {
                              reply = FailureOf(name, std::current_exception());
                            }
                            done(Finish(name, "POST", reply, caller, start));
                          }
                          // The lock is held across the notify on purpose. A waiting destructor
                          // cannot leave wait() until the mutex is free, so the condition variable
                          // is not destroyed while it is being notified.
                          std::lock_guard lock(takenMutex_);  // nothing of this is used after
                          if (--taken_ == 0) takenDone_.notify_all();
                        });
    return true;
  } catch (const std::exception& e) {  // nothing was taken or answered yet
    log_.Error("request failed", {{"route", "scores.post"}, {"error", e.what()}});
    return false;
  }
}

// Blocks until the callbacks of all taken posts have finished. The predicate is tested first, so
// it returns at once when none are running.
void Api::AwaitTaken() {
  std::unique_lock lock(takenMutex_);
  takenDone_.wait(lock, [this] { return taken_ == 0; });
}

Api::~Api() {
  // Callbacks still running use the log, the metrics and the counter through `this`, so members
  // must not be destroyed before they end.
  AwaitTaken();
}

// Rethrows to sort the error by type: StoreError gives 503, which invites a retry, and everything
// else 500. The exception's text goes to the log; the client gets a fixed message.
Api::Reply Api::FailureOf(const char* route, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const StoreError& e) {
    log_.Error("storage failed", {{"route", route}, {"error", e.what()}});
    return Fail(503, "unavailable", "the storage is unavailable; try again");
  } catch (const std::exception& e) {
    log_.Error("request failed", {{"route", route}, {"error", e.what()}});
  } catch (...) {
    log_.Error("request failed", {{"route", route}});
  }
  return Fail(500, "internal", "internal error");
}

HttpResponse Api::Finish(const char* route, const std::string& method, const Reply& reply,
                         const Caller& caller, std::chrono::steady_clock::time_point start) {
  HttpResponse res;
  res.status = reply.status;
  res.contentType = "application/json";
  // Invalid UTF-8 would make a plain dump throw. With `replace` the bad bytes become the
  // replacement character and the reply still goes out.
  res.body = reply.body.dump(-1, ' ', false, json::error_handler_t::replace);
  // Measured in milliseconds. The metrics take seconds, and the log line keeps three decimals:
  // 1.23456 is logged as 1.235.
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  metrics_.Record(route, reply.status, ms / 1000);
  // Never the headers or the body: they carry tokens.
  log_.Request({{"route", route},
                {"method", method},
                {"status", reply.status},
                {"ms", std::round(ms * 1000) / 1000},
                {"app", caller.app},
                {"user", caller.user}});
  return res;
}

std::optional<Api::Reply> Api::CheckSession(Caller& c, int64_t nowMs) {
  std::optional<SessionRecord> s = store_.FindSession(c.sessionHash, nowMs);
  c.sessionChecked = true;
  // A score post may have put the posted-for id here before the session was checked. Clearing it
  // means a refused caller is not logged under a user they have not proved to be.
  c.user.clear();
  if (!s) return Fail(401, "not_signed_in", "no session, or the session has expired");
  // The session exists but was opened through a different app, hence 403 and not 401.
  if (s->app != c.app) return Fail(403, "forbidden", "the session belongs to another app");
  c.user = s->user;
  return std::nullopt;
}

bool Api::SweepDue(int64_t nowMs) {
  std::lock_guard lock(sweepMutex_);
  return nowMs - lastSweepMs_ >= kSweepEveryMs;
}

void Api::MaybeSweep(int64_t nowMs) {
  {
    // Test and update share one lock, so of several requests arriving together one does the sweep.
    // The sweep itself runs outside the lock and does not hold up the others. If it throws, the
    // next try is a minute later, as the time has already moved on.
    std::lock_guard lock(sweepMutex_);
    if (nowMs - lastSweepMs_ < kSweepEveryMs) return;
    lastSweepMs_ = nowMs;
  }
  // The second argument is the cut-off for kept request answers: with now at 200,000,000 ms it is
  // 27,200,000, two days earlier.
  store_.Sweep(nowMs, nowMs - kRequestAnswerMs);
}

ObjectLimits Api::Limits() const {
  return {settings_.objectsPerPlayer, settings_.objectBytes, settings_.keysPerObject};
}

Api::Reply Api::TooLarge() const {
  return Fail(429, "quota_exceeded",
              "an object may hold at most " + std::to_string(settings_.keysPerObject) +
                  " keys and " + std::to_string(settings_.objectBytes) + " bytes");
}

json Api::NewSession(const std::string& app, const std::string& user) {
  std::string token = Secrets::RandomToken();
  // Milliseconds in the store, seconds in the answer. With sessionSeconds 3600 and a clock at
  // 1,000,000 ms, 4,600,000 is stored and the client reads 4600.
  int64_t expires = clock_.NowMs() + settings_.sessionSeconds * 1000;
  // The store gets just the hash, so this answer is the one place where the token itself appears.
  // It is returned after the record is written; if that throws, no token goes out.
  store_.CreateSession(Secrets::Sha256Hex(token), {app, user, expires});
  return {{"session", token}, {"expiresAt", expires / 1000}};
}

json Api::DayJson(int64_t day) const {
  return {{"day", day}, {"dayEndsAt", clock_.DayEndsAt(day)}};
}

bool Api::DayParam(const HttpRequest& req, int64_t& day) const {
  // -1 stands for today, both as the fallback and when a client sends it. `day` is left untouched
  // when the parameter is bad.
  int64_t v = -1;
  if (!IntParam(req, "day", -1, 1000000, -1, v)) return false;
  day = v == -1 ? clock_.Today() : v;
  return true;
}

// ---------------------------------------------------------------- sessions
Api::Reply Api::Login(const HttpRequest& req, Caller& c) {
  std::string why;
  auto body = BodyObject(req, why);
  if (!body) return Fail(400, "bad_request", why);
  // Null for a missing key, a value that is not text, or an empty text. The pointer refers into
  // `body`, which must stay alive and unchanged while it is used.
  auto text = [&](const char* k) -> const json* {
    auto it = body->find(k);
    return it != body->end() && it->is_string() && !it->get_ref<const std::string&>().empty()
               ? &*it
               : nullptr;
  };
  const json* unionId = text("unionId");
  // Unlike the other two, a display name may be empty. contains() comes first because [] on a
  // missing key would insert it.
  const json* name = body->contains("displayName") && (*body)["displayName"].is_string()
                         ? &(*body)["displayName"]
                         : nullptr;
  const json* account = text("accountToken");
  if (!unionId || !name || !account)
    return Fail(400, "bad_request", "unionId, displayName and accountToken must be texts");
  // These are lengths in bytes, so a name in a multi-byte script reaches 256 with fewer
  // characters.
  if (unionId->get_ref<const std::string&>().size() > 128 ||
      name->get_ref<const std::string&>().size() > 256)
    return Fail(400, "bad_request", "unionId or displayName is too long");
  // Per client address (and app): logins, and of them the ones that make a new user.
  int64_t now = clock_.NowMs();
  const std::string address = c.app + "/" + req.remoteAddress;
  // Spent by every well-formed attempt, including those the store then refuses. Malformed bodies
  // return earlier and cost nothing.
  if (!loginLimiter_->Allow(address, now))
    return Fail(429, "rate_limited", "too many logins from this address; try again in a minute");
  UserRecord user;
  // Only the store knows whether this login would make a new user, so it is told through Peek
  // whether one is allowed. The token is spent below, after a user was really created, so
  // returning players do not use up that budget.
  LoginOutcome outcome = store_.Login(c.app, unionId->get<std::string>(), name->get<std::string>(),
                                      Secrets::Sha256Hex(account->get<std::string>()), now,
                                      newUserLimiter_->Peek(address, now), user);
  if (outcome == LoginOutcome::kWrongAccountToken)
    return Fail(403, "forbidden", "the account token does not prove this account");
  if (outcome == LoginOutcome::kNotCreated)
    return Fail(429, "rate_limited", "too many new users from this address; try again in a minute");
  if (outcome == LoginOutcome::kCreated) newUserLimiter_->Allow(address, now);
  json out = NewSession(c.app, user.id);
  out["user"] = {{"id", user.id}, {"keys", user.keys}};
  return {200, out};
}

Api::Reply Api::Refresh(const HttpRequest&, Caller& c) {
  // The new session is stored before the old one is deleted. If creating it fails, the caller can
  // go on with the old one.
  json out = NewSession(c.app, c.user);
  store_.DeleteSession(c.sessionHash);
  return {200, out};
}

Api::Reply Api::LogOut(const HttpRequest&, Caller& c) {
  store_.DeleteSession(c.sessionHash);
  return {200, json::object()};
}

// ---------------------------------------------------------------- users
Api::Reply Api::GetUser(const HttpRequest& req, Caller& c) {
  std::string id = req.matches[1];
  if (id != "me" && id != c.user) return Fail(403, "forbidden", "only the own user can be read");
  // Looked up by the session's user and not by the path, which may say "me". A session can outlast
  // its user, hence the 404.
  auto user = store_.User(c.app, c.user);
  if (!user) return Fail(404, "not_found", "the user is gone");
  return {200, {{"id", user->id}, {"keys", user->keys}}};
}

Api::Reply Api::PatchUser(const HttpRequest& req, Caller& c) {
  std::string id = req.matches[1];
  if (id != "me" && id != c.user) return Fail(403, "forbidden", "only the own user can be changed");
  std::string why;
  auto body = BodyObject(req, why);
  if (!body) return Fail(400, "bad_request", why);
  json keys;
  if (!body->contains("keys")) return Fail(400, "bad_request", "\"keys\" is missing");
  // CheckKeysJson returns the problem as text, empty when there is none, and fills `keys`, which
  // is what gets stored in place of the raw body.
  if (std::string bad = values::CheckKeysJson((*body)["keys"], keys); !bad.empty())
    return Fail(400, "bad_request", bad);
  if (!store_.SaveUserKeys(c.app, c.user, keys)) return Fail(404, "not_found", "the user is gone");
  return {200, {{"id", c.user}}};
}

// ---------------------------------------------------------------- objects
Api::Reply Api::CreateObject(const HttpRequest& req, Caller& c) {
  std::string why;
  auto body = BodyObject(req, why);
  if (!body) return Fail(400, "bad_request", why);
  // Keys are optional here, unlike in PatchObject; without them the object starts as {}.
  json keys = json::object();
  if (body->contains("keys"))
    if (std::string bad = values::CheckKeysJson((*body)["keys"], keys); !bad.empty())
      return Fail(400, "bad_request", bad);
  std::string id;
  // An id chosen by the client makes a create repeatable: a retry with the same id meets
  // kExistsOwn and gets 200. Without one, each retry draws a new id and makes another object.
  if (body->contains("id")) {
    const json& given = (*body)["id"];
    if (!given.is_string() || !IsId(given.get<std::string>()))
      return Fail(400, "bad_request", "\"id\" must be 32 lower-case hex digits");
    id = given.get<std::string>();
  } else {
    // Must come out in the form IsId accepts, or GetObject and PatchObject would answer 404 for
    // the new object.
    id = Secrets::RandomToken().substr(0, 32);
  }
  std::string className = req.matches[1];
  ObjectLimits limits = Limits();
  // Size is counted on the compact JSON text: {"a":1} is one key and 7 bytes. The number of
  // objects per player is left to the store, which answers kTooMany.
  if (static_cast<int64_t>(keys.size()) > limits.maxKeys ||
      static_cast<int64_t>(keys.dump().size()) > limits.maxBytes)
    return TooLarge();
  int64_t version = 0;
  switch (
      store_.CreateObject(c.app, c.user, className, id, keys, limits, clock_.NowMs(), version)) {
    case CreateOutcome::kTooMany:
      return Fail(
          429, "quota_exceeded",
          "this player has " + std::to_string(limits.maxObjects) + " objects, the most allowed");
    case CreateOutcome::kExistsOther:
      return Fail(409, "conflict", "the id is taken");
    case CreateOutcome::kExistsOwn:  // a retried create: answer what the first one made
      return {200, {{"id", id}, {"className", className}, {"version", version}}};
    case CreateOutcome::kCreated:
      break;
  }
  return {201, {{"id", id}, {"className", className}, {"version", version}}};
}

Api::Reply Api::GetObject(const HttpRequest& req, Caller& c) {
  std::string className = req.matches[1], id = req.matches[2];
  // A malformed id cannot name an object, so it gets the same 404 as an absent one without asking
  // the store.
  if (!IsId(id)) return Fail(404, "not_found", "no such object");
  auto obj = store_.Object(c.app, className, id);
  if (!obj) return Fail(404, "not_found", "no such object");
  if (obj->owner != c.user) return Fail(403, "forbidden", "the object belongs to another player");
  return {
      200,
      {{"id", obj->id}, {"className", className}, {"version", obj->version}, {"keys", obj->keys}}};
}

Api::Reply Api::PatchObject(const HttpRequest& req, Caller& c) {
  std::string className = req.matches[1], id = req.matches[2];
  std::string why;
  auto body = BodyObject(req, why);
  if (!body) return Fail(400, "bad_request", why);
  json keys;
  if (!body->contains("keys")) return Fail(400, "bad_request", "\"keys\" is missing");
  if (std::string bad = values::CheckKeysJson((*body)["keys"], keys); !bad.empty())
    return Fail(400, "bad_request", bad);
  // Stays empty when the body has no version, and the store then gets no version to compare with.
  std::optional<int64_t> expected;
  if (body->contains("version")) {
    const json& v = (*body)["version"];
    // 2 passes, while 2.0 is a float and is refused. An unsigned value of 2^63 or more turns
    // negative in the conversion and so fails the second test.
    if (!v.is_number_integer() || v.get<int64_t>() < 1)
      return Fail(400, "bad_request", "\"version\" must be a whole number >= 1");
    expected = v.get<int64_t>();
  }
  if (!IsId(id)) return Fail(404, "not_found", "no such object");
  int64_t version = 0;
  // The whole limits go to the store, which judges the size here; CreateObject measures its keys
  // before it calls the store.
  switch (store_.SaveObject(c.app, c.user, className, id, keys, expected, Limits(), clock_.NowMs(),
                            version)) {
    case SaveOutcome::kTooLarge:
      return TooLarge();
    case SaveOutcome::kNotFound:
      return Fail(404, "not_found", "no such object");
    case SaveOutcome::kForbidden:
      return Fail(403, "forbidden", "the object belongs to another player");
    case SaveOutcome::kConflict: {
      // The reply carries the version the store reported, next to the usual error fields.
      Reply r = Fail(409, "conflict", "the object changed since it was read");
      r.body["version"] = version;
      return r;
    }
    case SaveOutcome::kSaved:
      break;
  }
  return {200, {{"id", id}, {"version", version}}};
}

// ---------------------------------------------------------------- leaderboards
// A score post in three steps: parse the request, authorise the caller for the posted-for
// user, then post (in the board's one step where it offers one, else claimed in the store).
Api::Reply Api::PostScore(const HttpRequest& req, Caller& c) {
  // One reading of the clock serves the whole post, so its day, session check and rate limit agree
  // even when midnight passes meanwhile.
  const int64_t now = clock_.NowMs();
  ScoreInput in;
  // A parse error is held back until the caller is authorised, so that session errors come first.
  const std::string why = ParseScore(req, in);
  if (auto refused = AuthoriseScore(in.user, why.empty(), c, now)) return *refused;
  if (!why.empty()) return Fail(400, "bad_request", why);
  return board_.PostsOnce() ? PostScoreOnce(in, c, now) : PostScoreClaimed(in, c, now);
}

std::string Api::ParseScore(const HttpRequest& req, ScoreInput& in) const {
  in.statistic = req.matches[1];
  in.user = req.matches[2];
  std::string why;
  auto body = BodyObject(req, why);
  if (!body) return why;
  auto value = body->find("value");
  auto requestId = body->find("requestId");
  // Both ends are allowed: 0 and maxScore pass. The test for a number comes before the
  // conversions, which would throw for other types.
  if (value == body->end() || !value->is_number() || !std::isfinite(value->get<double>()) ||
      value->get<double>() < 0 || value->get<double>() > settings_.maxScore)
    return "\"value\" must be a number from 0 to " + json(settings_.maxScore).dump();
  if (requestId == body->end() || !requestId->is_string() ||
      !IsRequestId(requestId->get<std::string>()))
    return "\"requestId\" must be 8 to 128 letters, digits, - or _";
  if (body->contains("force")) {
    if (!(*body)["force"].is_boolean()) return "\"force\" must be true or false";
    in.force = (*body)["force"].get<bool>();
  }
  in.value = value->get<double>();
  in.requestId = requestId->get<std::string>();
  return "";
}

// With the session not yet checked, a caller without a valid session hears 401/403 first (also
// before a 400), as on every other route; only the posted-for user's own id can be checked in
// the board's post, so the session is checked here for "me", a malformed id or a refused post.
std::optional<Api::Reply> Api::AuthoriseScore(const std::string& user, bool parsed, Caller& c,
                                              int64_t now) {
  if (!c.sessionChecked && (!parsed || user == "me" || !IsId(user)))
    if (auto refused = CheckSession(c, now)) return refused;
  // The session is fine or was just found so, but the body is bad. PostScore turns this into the
  // 400.
  if (!parsed) return std::nullopt;
  // Provisional: it makes the comparison below pass and leaves the decision to the board. For a
  // session already checked, c.user is the session's own user and the comparison counts.
  if (!c.sessionChecked) c.user = user;  // the post itself checks that the session is theirs
  if (user != "me" && user != c.user)
    return Fail(403, "forbidden", "only the own user's statistics can be posted");
  return std::nullopt;
}

// Units differ by field: postedUs is microseconds, nowMs milliseconds, expiresAt and answerSeconds
// seconds.
ScorePost Api::ScorePostOf(const ScoreInput& in, const Caller& c, int64_t now) const {
  ScorePost p;
  p.app = c.app;
  p.statistic = in.statistic;
  p.user = c.user;
  p.requestId = in.requestId;
  // Taken from the request's `now`, not from a fresh look at the clock, so a post received just
  // before the day ends counts for that day.
  p.day = clock_.DayOf(now);
  p.value = in.value;
  p.force = in.force;
  p.postedUs = NowUs();
  // Widened before multiplying, because more than 24855 days times 86400 would overflow a 32-bit
  // int.
  p.expiresAt = clock_.DayEndsAt(p.day) + int64_t{settings_.boardRetentionDays} * 86400;
  p.nowMs = now;
  p.answerSeconds = kRequestAnswerMs / 1000;
  p.postsPerSecond = settings_.scorePostsPerSecond;
  p.burst = settings_.scoreBurst;
  // Set just when the session is still unchecked; it is what the board checks the user against.
  if (!c.sessionChecked) p.sessionHash = c.sessionHash;
  return p;
}

Api::Reply Api::ScoreReply(const ScorePostResult& r) const {
  // kRateLimited is the one refusal handled here. Callers must deal with kNoSession beforehand, or
  // it would be answered as a success.
  if (r.outcome == ScorePostResult::kRateLimited)
    return Fail(429, "rate_limited", "too many score posts; try again later");
  json out = DayJson(r.day);
  out["value"] = r.value;
  return {200, out};
}

// The board keeps the answer and the rate limit itself, in the same step as the post.
Api::Reply Api::PostScoreOnce(const ScoreInput& in, Caller& c, int64_t now) {
  ScorePost p = ScorePostOf(in, c, now);
  ScorePostResult r = board_.PostOnce(p);
  if (r.outcome == ScorePostResult::kNoSession) {
    // Not in the board's copy of the sessions (or not this user's): ask the store.
    if (auto refused = CheckSession(c, now)) return *refused;
    if (c.user != in.user)
      return Fail(403, "forbidden", "only the own user's statistics can be posted");
    // The store has just confirmed the session, so the second try goes without the hash and the
    // board need not look it up. The rest of the post, request id and time included, stays the
    // same.
    p.sessionHash.clear();
    r = board_.PostOnce(p);
  }
  return ScoreReply(r);
}

// The request id is claimed in the store (a repeated one gets the kept answer), the rate limit
// is the server's, and the answer is kept for repeats once the board has the value.
Api::Reply Api::PostScoreClaimed(const ScoreInput& in, const Caller& c, int64_t now) {
  std::string answer;
  switch (store_.ClaimRequest(c.app, c.user, in.requestId, now, answer)) {
    case ClaimOutcome::kAnswered: {
      // The kept text is returned as it was, with the day and value of the first answer. Text that
      // does not parse is treated as a storage failure and ends as 503.
      json j = json::parse(answer, nullptr, false);
      if (j.is_discarded()) throw StoreError("a stored answer is not JSON");
      return {200, j};
    }
    case ClaimOutcome::kInFlight:
      return Fail(503, "in_progress", "the same request is being answered; try again");
    case ClaimOutcome::kClaimed:
      break;
  }
  // Asked after the claim, so repeats that get a kept answer use up no rate. The claim is released
  // on refusal, or a later retry with the same id would be told it is still in progress.
  if (!scoreLimiter_.Allow(c.app + "/" + c.user, now)) {
    store_.ReleaseRequest(c.app, c.user, in.requestId);
    return Fail(429, "rate_limited", "too many score posts; try again later");
  }
  json out;
  try {
    int64_t day = clock_.DayOf(now);
    int64_t expires = clock_.DayEndsAt(day) + int64_t{settings_.boardRetentionDays} * 86400;
    // The reply gives the value the board returns, which need not be the one just posted.
    double best = board_.Post(c.app, in.statistic, day, c.user, in.value, in.force, NowUs(),
                              expires, now / 1000);
    out = DayJson(day);
    out["value"] = best;
    // Comes after the board's post, so a kept answer always stands for a value the board has. If
    // this throws, the claim is released and a retry posts again.
    store_.AnswerRequest(c.app, c.user, in.requestId, out.dump());
  } catch (...) {
    // A second failure while releasing is swallowed so that the first one is rethrown and decides
    // the reply.
    try {
      store_.ReleaseRequest(c.app, c.user, in.requestId);
    } catch (const StoreError&) {  // the claim then expires with the sweep
    }
    throw;
  }
  return {200, out};
}

json Api::RowsJson(const std::string& app, const std::vector<BoardRow>& rows,
                   const std::vector<std::string>& keys) {
  std::unordered_map<std::string, json> keysOf;  // user -> its stored keys (public ones)
  // All users are fetched in one call, and none when no keys are asked for. `keys` must already be
  // reduced to the app's public ones, since nothing is filtered here.
  if (!keys.empty()) {
    std::vector<std::string> ids;
    for (auto& r : rows) ids.push_back(r.user);
    for (auto& u : store_.Users(app, ids)) keysOf[u.id] = std::move(u.keys);
  }
  json out = json::array();
  for (auto& r : rows) {
    json userKeys = json::object();
    // A user the store did not return still gets a row, with empty userKeys. Rows stay in the
    // board's order, as the map is used just for lookup.
    if (auto u = keysOf.find(r.user); u != keysOf.end())
      for (auto& k : keys)
        if (u->second.contains(k)) userKeys[k] = u->second[k];
    out.push_back(
        {{"rank", r.rank}, {"userId", r.user}, {"value", r.value}, {"userKeys", userKeys}});
  }
  return out;
}

Api::Reply Api::GetTop(const HttpRequest& req, Caller& c) {
  int64_t day = 0, skip = 0, limit = 0;
  if (!DayParam(req, day) || !IntParam(req, "skip", 0, kMaxSkip, 0, skip) ||
      !IntParam(req, "limit", 1, kMaxLimit, 10, limit))
    return Fail(400, "bad_request", "day, skip or limit is out of range");
  std::vector<std::string> keys;
  if (req.HasParam("keys")) {
    std::string list = req.Param("keys");
    size_t start = 0;
    // "<=" lets the empty name after a trailing comma reach IsName too. For "a,b", start goes 0,
    // then 2, and the missing comma ends the loop.
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      std::string k =
          list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!values::IsName(k)) return Fail(400, "bad_request", "bad key name in keys");
      if (auto pub = publicKeys_.find(c.app); pub != publicKeys_.end() && pub->second.count(k))
        keys.push_back(k);  // others are never shown
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  // Counted after non-public names were dropped: 20 names with 4 public ones pass. A public name
  // given twice counts twice.
  if (keys.size() > 16) return Fail(400, "bad_request", "at most 16 keys");
  auto rows =
      board_.Top(c.app, req.matches[1], day, static_cast<int>(skip), static_cast<int>(limit));
  json out = DayJson(day);
  out["rows"] = RowsJson(c.app, rows, keys);
  return {200, out};
}

Api::Reply Api::GetAround(const HttpRequest& req, Caller& c) {
  int64_t day = 0, skip = 0, limit = 0;
  // A negative skip moves the window towards the top. The default limit of 1 gives just the user's
  // own row.
  if (!DayParam(req, day) || !IntParam(req, "skip", -kMaxSkip, kMaxSkip, 0, skip) ||
      !IntParam(req, "limit", 1, kMaxLimit, 1, limit))
    return Fail(400, "bad_request", "day, skip or limit is out of range");
  std::string statistic = req.matches[1], user = req.matches[2];
  if (user == "me") user = c.user;
  json out = DayJson(day);
  out["rows"] = json::array();
  // An unknown user, like one without a score that day, gets 200 with empty rows and not an error.
  if (!IsId(user) || !store_.User(c.app, user)) return {200, out};  // players of this app only
  auto rank = board_.RankOf(c.app, statistic, day, user);
  if (!rank) return {200, out};
  // Rows centred on the user's row (limit 1: just that row), moved by skip.
  int64_t start = std::max<int64_t>(0, *rank - (limit - 1) / 2 + skip);
  // RankOf counts from 0, like Top's skip. Rank 10 with limit 5 starts at 10 - 2 = 8 and gives
  // rows 8 to 12; limit 4 gives one row before and two after. Near the top the start is held at 0,
  // so rank 1 with limit 5 gives rows 0 to 4 and is not centred.
  auto rows = board_.Top(c.app, statistic, day, static_cast<int>(start), static_cast<int>(limit));
  // With no keys asked for, the rows carry empty userKeys and the store is not read again.
  out["rows"] = RowsJson(c.app, rows, {});
  return {200, out};
}

Api::Reply Api::GetDay(const HttpRequest&, Caller&) {
  json out = DayJson(clock_.Today());
  // In seconds, like dayEndsAt, so a client can subtract the two to get the time left without
  // relying on its own clock.
  out["now"] = clock_.NowMs() / 1000;
  return {200, out};
}

}  // namespace sbs
