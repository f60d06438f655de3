/*
 * Converts between calendar fields and a count of seconds from 1970-01-01 00:00, and reads the
 * current local time. DayNumber and WallSeconds turn fields into numbers, FromWallSeconds turns
 * them back, and no time zone enters either direction. LocalNow prefers a source set through
 * SetClockSource to the system clock.
 */
#include <ctime>

#include "engine/RuntimeImpl.h"

namespace eng {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil-days algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the end of the year before, so a leap day falls last: 1970-01-01
  // gets y 1969 and doy 306, and comes out as day 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Rounds towards negative infinity where / truncates, so -1 second gives day -1 and leaves 86399
// as the time of day.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

int64_t DateTime::DayNumber() const {
  return DaysFromCivil(year, month, day);
}

int64_t DateTime::WallSeconds() const {
  return DayNumber() * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
}

DateTime DateTime::FromWallSeconds(int64_t s) {
  const int64_t days = FloorDiv(s, 86400);
  const int64_t rest = s - days * 86400;
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  DateTime t;
  t.year = static_cast<int>(y);
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(d);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

DateTime LocalNow(Runtime& rt) {
  if (auto& source = rt.In().clockSource) return source();
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

void SetClockSource(Runtime& rt, std::function<DateTime()> source) {
  rt.In().clockSource = std::move(source);
}

}  // namespace eng
