#pragma once
// Time and chance. Per-frame time lives on the Runtime (DeltaTime, TimeScale, SetTimeScale,
// RandomInt over [a, b), RandomFloat over [a, b]). This header adds the local calendar.

#include <cstdint>
#include <functional>
#include <string>

namespace eng {

class Runtime;

// A local date and time (the device's time zone).
struct DateTime {
  int year = 1970, month = 1, day = 1;  // calendar date
  int hour = 0, minute = 0, second = 0;
  bool operator==(const DateTime&) const = default;
  // Days since 1970-01-01 of the calendar date (ignores the time of day).
  int64_t DayNumber() const;
  // Seconds since 1970-01-01 00:00 of this local wall-clock time (no zone applied).
  int64_t WallSeconds() const;
  static DateTime FromWallSeconds(int64_t s);
};

// The current local date and time. Tests can replace the source for one runtime.
DateTime LocalNow(Runtime& rt);
void SetClockSource(Runtime& rt, std::function<DateTime()> source);  // empty: the system clock

}  // namespace eng
