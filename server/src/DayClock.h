#pragma once
// The leaderboard's day: days since 1970-01-01 by the local calendar of a time zone (or a fixed
// UTC offset), and the moment (Unix seconds) when a day ends, the next local midnight: a day
// can last 23 or 25 hours where clocks change. The time source can be replaced (tests).

#include <cstdint>
#include <functional>
#include <memory>

#include "TimeZone.h"

namespace sbs {

class DayClock {
 public:
  // `now` gives Unix milliseconds; empty: the system clock.
  DayClock(int utcOffsetMinutes, std::function<int64_t()> now = {});
  DayClock(std::shared_ptr<const TimeZone> zone, std::function<int64_t()> now = {});
  int64_t NowMs() const;
  int64_t Today() const { return DayOf(NowMs()); }
  int64_t DayOf(int64_t unixMs) const;
  int64_t DayEndsAt(int64_t day) const;  // Unix seconds of the next day's start
  const TimeZone& Zone() const { return *zone_; }

 private:
  std::shared_ptr<const TimeZone> zone_;
  std::function<int64_t()> now_;
};

}  // namespace sbs
