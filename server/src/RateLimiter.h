#pragma once
// Token buckets by key (a player, a client address): `burst` requests at once, refilled at
// `perSecond`. RateLimiter keeps them in this process; a board may offer buckets that all
// servers share (Board::SharedBuckets).

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sbs {

class TokenBuckets {
 public:
  virtual ~TokenBuckets() = default;
  // Takes one token for `key` at `nowMs`; false when the bucket is empty. May throw StoreError
  // where the buckets are kept in a store.
  virtual bool Allow(const std::string& key, int64_t nowMs) = 0;
  // Whether `key` has a token at `nowMs`, taking none (for a cost known only afterwards).
  virtual bool Peek(const std::string& key, int64_t nowMs) = 0;
};

// The buckets in this process's memory; keys that have been full for a while are dropped so
// the table stays small.
class RateLimiter : public TokenBuckets {
 public:
  RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}
  bool Allow(const std::string& key, int64_t nowMs) override;
  bool Peek(const std::string& key, int64_t nowMs) override;

 private:
  struct Bucket {
    double tokens;
    int64_t lastMs;
  };
  double rate_, burst_;
  std::mutex m_;
  std::unordered_map<std::string, Bucket> buckets_;
  int64_t lastSweepMs_ = 0;
};

}  // namespace sbs
