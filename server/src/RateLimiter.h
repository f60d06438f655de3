#pragma once
// A token bucket per key (a player): `burst` requests at once, refilled at `perSecond`. Keys
// that have been full for a while are dropped so the table stays small.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sbs {

class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}
  // Takes one token for `key` at `nowMs`; false when the bucket is empty.
  bool Allow(const std::string& key, int64_t nowMs);
  // Whether `key` has a token at `nowMs`, taking none (for a cost known only afterwards).
  bool Peek(const std::string& key, int64_t nowMs);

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
