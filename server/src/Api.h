#pragma once
// The HTTP/JSON API, version 1. Every /v1 request names its app with X-Client-Id and
// X-Client-Token; requests of a player add "Authorization: Bearer <session>".
//
//   POST   /v1/sessions                       log in with the platform account
//   POST   /v1/sessions/refresh               a new session in place of the current one
//   DELETE /v1/sessions/current               log out
//   GET    /v1/users/me, /v1/users/{id}       the user and its keys (own user only)
//   PATCH  /v1/users/me                       set the given user keys
//   POST   /v1/objects/{class}                create an object (owned by the player)
//   GET    /v1/objects/{class}/{id}           fetch (own objects only)
//   PATCH  /v1/objects/{class}/{id}           set the given keys; optional "version" -> 409
//   POST   /v1/leaderboards/{stat}/users/{id}/scores   post a value (own user; idempotent)
//   GET    /v1/leaderboards/{stat}            top rows (?day=&skip=&limit=&keys=a,b)
//   GET    /v1/leaderboards/{stat}/around/{id}         rows around a user
//   GET    /v1/day                            the current day and when it ends
//   GET    /healthz, /metrics
//
// Answers are JSON; failures are {"error": code, "message": text} with 400 (bad input,
// nothing changed), 401 (no or expired session), 403 (not allowed), 404, 409 (version
// conflict), 429 (rate limit or quota: "rate_limited" passes with time, "quota_exceeded"
// does not) or 503 (storage unavailable, retry).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Board.h"
#include "DayClock.h"
#include "HttpMessage.h"
#include "JsonLog.h"
#include "Metrics.h"
#include "RateLimiter.h"
#include "ServerSettings.h"
#include "Store.h"

namespace sbs {

class Api {
 public:
  Api(const ServerSettings& settings, Store& store, Board& board, const DayClock& clock,
      JsonLog& log, Metrics& metrics);
  // Answers one request (routes, checks, the handler, metrics, the request's log line); safe
  // to call from many threads at once. Fills in req.matches.
  HttpResponse Handle(HttpRequest& req);
  // Answers `req` without waiting on storage where it can: a score post on a board that posts
  // without waiting. Returns false, having done nothing, when the request needs Handle (on a
  // thread that may wait). Returns true when it took the request: `done` is then called once,
  // here or on the board's thread, with the answer, or with nullopt when Handle must answer
  // after all (nothing was changed). Never throws.
  using Done = std::function<void(std::optional<HttpResponse>)>;
  bool HandleWithoutWaiting(HttpRequest& req, Done done);
  // Waits until every request HandleWithoutWaiting took has had its `done` called.
  void AwaitTaken();
  ~Api();

  // What a handler produces: a status and a JSON body.
  struct Reply {
    int status = 200;
    nlohmann::json body;
  };
  struct Caller {
    std::string app;
    std::string user;            // empty without a session
    std::string sessionHash;     // of the presented session token
    bool sessionChecked = true;  // false while the handler's storage step is to check it
  };

 private:
  // Who may call a route: any caller of the app, a signed-in player, or a player whose
  // session the route's storage step checks itself where the board can (the one-step score
  // post, so a post is one round trip); the route then falls back to CheckSession.
  enum class Access { kApp, kPlayer, kPlayerInStep };
  using Handler = Reply (Api::*)(const HttpRequest&, Caller&);
  struct Route {
    std::string method;
    std::regex pattern;  // the whole path must match
    const char* name;    // in metrics and logs
    Access access;
    Handler handler;
  };
  void AddRoutes();
  // Runs `h` for the route: app and session checks, timing, metrics, the request log line.
  void Serve(const char* route, Access access, Handler h, const HttpRequest& req,
             HttpResponse& res);
  // The app's check: the refusal when the request does not name a known app with its token;
  // else fills in c.app.
  std::optional<Reply> CheckApp(const HttpRequest& req, Caller& c) const;
  // The answer of `reply`, counted in the metrics and logged, `start` being when it began.
  HttpResponse Finish(const char* route, const std::string& method, const Reply& reply,
                      const Caller& c, std::chrono::steady_clock::time_point start);
  // The failure that answers an exception of a handler (logged).
  Reply FailureOf(const char* route, std::exception_ptr error);
  // Looks the caller's session up in the store and fills in its user; the failure to answer
  // when there is none or it belongs to another app.
  std::optional<Reply> CheckSession(Caller& c, int64_t nowMs);

  Reply Login(const HttpRequest& req, Caller& c);
  Reply Refresh(const HttpRequest& req, Caller& c);
  Reply LogOut(const HttpRequest& req, Caller& c);
  Reply GetUser(const HttpRequest& req, Caller& c);
  Reply PatchUser(const HttpRequest& req, Caller& c);
  Reply CreateObject(const HttpRequest& req, Caller& c);
  Reply GetObject(const HttpRequest& req, Caller& c);
  Reply PatchObject(const HttpRequest& req, Caller& c);
  Reply PostScore(const HttpRequest& req, Caller& c);
  // A score post's input: the route's statistic and user, the body's value, request id, force.
  struct ScoreInput {
    std::string statistic, user, requestId;
    double value = 0;
    bool force = false;
  };
  // Fills `in`; returns why the request is malformed ("" when it is not). Changes nothing.
  std::string ParseScore(const HttpRequest& req, ScoreInput& in) const;
  // The refusal for a caller who may not post for `user` (checking the session where needed);
  // `parsed` false: only the session is checked, the request then answers 400.
  std::optional<Reply> AuthoriseScore(const std::string& user, bool parsed, Caller& c, int64_t now);
  Reply PostScoreOnce(const ScoreInput& in, Caller& c, int64_t now);
  ScorePost ScorePostOf(const ScoreInput& in, const Caller& c, int64_t now) const;
  Reply ScoreReply(const ScorePostResult& r) const;  // posted, repeated or rate limited
  Reply PostScoreClaimed(const ScoreInput& in, const Caller& c, int64_t now);
  Reply GetTop(const HttpRequest& req, Caller& c);
  Reply GetAround(const HttpRequest& req, Caller& c);
  Reply GetDay(const HttpRequest& req, Caller& c);

  nlohmann::json NewSession(const std::string& app, const std::string& user);
  nlohmann::json DayJson(int64_t day) const;
  // The board's day from ?day= (absent or -1: today); false for a bad value.
  bool DayParam(const HttpRequest& req, int64_t& day) const;
  nlohmann::json RowsJson(const std::string& app, const std::vector<BoardRow>& rows,
                          const std::vector<std::string>& keys);
  void MaybeSweep(int64_t nowMs);
  bool SweepDue(int64_t nowMs);
  ObjectLimits Limits() const;
  Reply TooLarge() const;  // an object past the limits of its keys

  const ServerSettings& settings_;
  Store& store_;
  Board& board_;
  const DayClock& clock_;
  JsonLog& log_;
  Metrics& metrics_;
  RateLimiter scoreLimiter_;  // where the board keeps no limit of its own (SQLite mode)
  // Per client address, shared by all servers where the board offers that (cluster mode).
  std::unique_ptr<TokenBuckets> loginLimiter_;
  std::unique_ptr<TokenBuckets> newUserLimiter_;
  std::vector<Route> routes_;
  size_t scorePostRoute_ = 0;                               // its index in routes_
  std::unordered_map<std::string, std::string> appTokens_;  // client id -> token SHA-256
  // client id -> the user keys its leaderboard shows
  std::unordered_map<std::string, std::unordered_set<std::string>> publicKeys_;
  std::mutex takenMutex_;
  std::condition_variable takenDone_;
  int taken_ = 0;  // requests HandleWithoutWaiting took whose `done` has not returned
  std::mutex sweepMutex_;
  int64_t lastSweepMs_ = 0;
};

}  // namespace sbs
