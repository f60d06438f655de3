#pragma once
// The daily leaderboards: per app, statistic and day, one value per user, ranked by value
// descending and, for equal values, by the earlier post. May throw StoreError.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RateLimiter.h"
#include "Store.h"

namespace sbs {

struct BoardRow {
  int rank = 0;  // from 0
  std::string user;
  double value = 0;
};

// A score post that answers a repeated request id like the first time and takes a token of
// the player's rate limit, for a board that does all of that in one step.
struct ScorePost {
  std::string app, statistic, user, requestId;
  int64_t day = 0;
  double value = 0;
  bool force = false;
  int64_t postedUs = 0;                  // orders equal values
  int64_t expiresAt = 0;                 // Unix seconds when the day's board may be dropped
  int64_t nowMs = 0;                     // the server's time now
  int64_t answerSeconds = 0;             // how long a repeated request id is answered
  double postsPerSecond = 0, burst = 0;  // the player's token bucket
  // When set, the post happens only while this session (SHA-256 of its token) of `app` and
  // `user` lasts, checked in the same step; otherwise the caller has checked the session.
  std::string sessionHash;
};

struct ScorePostResult {
  // kNoSession: the session given is not known to the board or is not this player's;
  // nothing happened (the board's copy of sessions may lack one the store still has).
  enum Outcome { kPosted, kRepeated, kRateLimited, kNoSession } outcome = kPosted;
  int64_t day = 0;   // of the first post of this request id
  double value = 0;  // the value stored after it
};

class Board {
 public:
  virtual ~Board() = default;
  // Keeps the better of the stored and the posted value (or the posted one when forced);
  // returns the value stored afterwards. `postedUs` orders equal values; `expiresAt` (Unix
  // seconds) is when the day's board may be dropped, `nowS` the server's time now.
  virtual double Post(const std::string& app, const std::string& statistic, int64_t day,
                      const std::string& user, double value, bool force, int64_t postedUs,
                      int64_t expiresAt, int64_t nowS) = 0;
  virtual std::vector<BoardRow> Top(const std::string& app, const std::string& statistic,
                                    int64_t day, int skip, int limit) = 0;
  virtual std::optional<int> RankOf(const std::string& app, const std::string& statistic,
                                    int64_t day, const std::string& user) = 0;
  virtual bool Healthy() = 0;

  // True when PostOnce is offered; otherwise the API keeps request answers in the Store and
  // the rate limit in the server, and posts with Post.
  virtual bool PostsOnce() const { return false; }
  // Repeated request id, rate limit and post as one atomic step.
  virtual ScorePostResult PostOnce(const ScorePost&) {
    throw StoreError("this board has no one-step score post");
  }
  // True when PostOnceThen neither waits nor blocks its caller (the board answers from a
  // thread of its own), so that it may be called on a thread that carries connections.
  virtual bool PostsWithoutWaiting() const { return false; }
  // PostOnce whose result (or the StoreError, as `error`) goes to `then`, called exactly once:
  // here, before returning, or later on one of the board's threads. `then` must not throw.
  using PostThen = std::function<void(const ScorePostResult&, std::exception_ptr error)>;
  virtual void PostOnceThen(const ScorePost& p, PostThen then) {
    ScorePostResult r;
    try {
      r = PostOnce(p);
    } catch (...) {
      return then(r, std::current_exception());
    }
    then(r, nullptr);
  }
  // Token buckets kept beside the boards, shared by every server on them (`name` keeps one
  // kind of limit apart from another); null when the board keeps none (then the server
  // counts in its own memory).
  virtual std::unique_ptr<TokenBuckets> SharedBuckets(const std::string& /*name*/,
                                                      double /*perSecond*/, double /*burst*/) {
    return nullptr;
  }
};

}  // namespace sbs
