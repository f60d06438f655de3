/*
 * Keeps a token bucket per key, refilled by arithmetic on each call instead of by a timer; Allow
 * stores the new level, Peek only computes it.
 */
#include "RateLimiter.h"

#include <algorithm>

namespace sbs {

bool RateLimiter::Allow(const std::string& key, int64_t nowMs) {
  std::lock_guard lock(m_);
  if (nowMs - lastSweepMs_ > 60000) {  // drop buckets that have refilled completely
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      // A full bucket answers like a missing one, so erasing it changes no result.
      double refilled = it->second.tokens + (nowMs - it->second.lastMs) / 1000.0 * rate_;
      it = refilled >= burst_ ? buckets_.erase(it) : std::next(it);
    }
    lastSweepMs_ = nowMs;
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, nowMs});
  Bucket& b = it->second;
  if (!fresh) {
    double elapsed = std::max<int64_t>(0, nowMs - b.lastMs) / 1000.0;
    // At rate 2 and burst 5, 0.5 tokens after 1500 ms become 3.5.
    b.tokens = std::min(burst_, b.tokens + elapsed * rate_);
    b.lastMs = std::max(b.lastMs, nowMs);
  }
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

bool RateLimiter::Peek(const std::string& key, int64_t nowMs) {
  std::lock_guard lock(m_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) return burst_ >= 1;
  double elapsed = std::max<int64_t>(0, nowMs - it->second.lastMs) / 1000.0;
  return std::min(burst_, it->second.tokens + elapsed * rate_) >= 1;
}

}  // namespace sbs
