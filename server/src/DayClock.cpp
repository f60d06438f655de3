/*
 * Turns a moment into a local day number and a day number into the moment it ends, leaving offsets
 * to the time zone. Both directions dereference the zone, so it must not be null.
 */
#include "DayClock.h"

#include <chrono>

namespace sbs {

DayClock::DayClock(int utcOffsetMinutes, std::function<int64_t()> now)
    : DayClock(TimeZone::Fixed(int64_t{utcOffsetMinutes} * 60), std::move(now)) {}

DayClock::DayClock(std::shared_ptr<const TimeZone> zone, std::function<int64_t()> now)
    : zone_(std::move(zone)), now_(std::move(now)) {}

int64_t DayClock::NowMs() const {
  if (now_) return now_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t DayClock::DayOf(int64_t unixMs) const {
  int64_t seconds = unixMs / 1000;
  if (unixMs < 0 && unixMs % 1000 != 0) --seconds;  // floor for times before 1970
  int64_t local = seconds + zone_->OffsetAt(seconds);
  // Division truncates towards zero, so negative remainders need one more day off: at UTC, -1 ms
  // gives second -1, quotient 0, and day -1.
  int64_t day = local / 86400;
  if (local < 0 && local % 86400 != 0) --day;
  return day;
}

int64_t DayClock::DayEndsAt(int64_t day) const {
  return zone_->FirstInstantAtOrAfter((day + 1) * 86400);
}

}  // namespace sbs
