#include "DayClock.h"

#include <chrono>

namespace sbs {

DayClock::DayClock(int utcOffsetMinutes, std::function<int64_t()> now)
    : offsetSeconds_(int64_t{utcOffsetMinutes} * 60), now_(std::move(now)) {}

int64_t DayClock::NowMs() const {
  if (now_) return now_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t DayClock::DayOf(int64_t unixMs) const {
  int64_t local = unixMs / 1000 + offsetSeconds_;
  if (unixMs < 0 && unixMs % 1000 != 0) --local;
  int64_t day = local / 86400;
  if (local < 0 && local % 86400 != 0) --day;  // floor for times before 1970
  return day;
}

int64_t DayClock::DayEndsAt(int64_t day) const {
  return (day + 1) * 86400 - offsetSeconds_;
}

}  // namespace sbs
