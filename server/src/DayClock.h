#pragma once
// The leaderboard's day: days since 1970-01-01 in a fixed UTC offset, and the moment (Unix
// seconds) when a day ends. The time source can be replaced (tests).

#include <cstdint>
#include <functional>

namespace sbs {

class DayClock {
 public:
  // `now` gives Unix milliseconds; empty: the system clock.
  DayClock(int utcOffsetMinutes, std::function<int64_t()> now = {});
  int64_t NowMs() const;
  int64_t Today() const { return DayOf(NowMs()); }
  int64_t DayOf(int64_t unixMs) const;
  int64_t DayEndsAt(int64_t day) const;  // Unix seconds of the next day's start

 private:
  int64_t offsetSeconds_;
  std::function<int64_t()> now_;
};

}  // namespace sbs
