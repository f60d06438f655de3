// The board's day by a time zone's calendar: zone files read from the system, days of 23 and
// 25 hours where clocks change, names that cannot leave the zone folder, damaged files.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DayClock.h"
#include "ServerSettings.h"
#include "TimeZone.h"

namespace {

int64_t DayNumber(int y, unsigned m, unsigned d) {
  return std::chrono::sys_days(std::chrono::year(y) / std::chrono::month(m) / std::chrono::day(d))
      .time_since_epoch()
      .count();
}

std::shared_ptr<const sbs::TimeZone> Zone(const std::string& name) {
  std::string error;
  auto z = sbs::TimeZone::Load(name, error);
  EXPECT_TRUE(z) << error;
  return z;
}

TEST(TimeZone, DaysEndAtLocalMidnightAndLast23Or25HoursWhereClocksChange) {
  struct Case {
    const char* zone;
    int y;
    unsigned m, d;
    int64_t startsAt;  // Unix seconds of that local midnight
    int64_t hours;     // length of that day
  };
  const Case cases[] = {
      {"Asia/Shanghai", 2026, 12, 24, 1798041600, 24},
      {"America/New_York", 2026, 3, 8, 1772946000, 23},   // clocks go forward at 02:00
      {"America/New_York", 2026, 11, 1, 1793505600, 25},  // and back at 02:00
      {"Europe/Berlin", 2026, 1, 1, 1767222000, 24},      // winter: midnight is 23:00 UTC
      {"Europe/Berlin", 2026, 7, 1, 1782856800, 24},      // summer: 22:00 UTC
  };
  for (const Case& c : cases) {
    auto z = Zone(c.zone);
    if (!z) continue;
    sbs::DayClock clock(z);
    int64_t day = DayNumber(c.y, c.m, c.d);
    EXPECT_EQ(clock.DayEndsAt(day - 1), c.startsAt) << c.zone << " " << day;
    EXPECT_EQ(clock.DayEndsAt(day) - clock.DayEndsAt(day - 1), c.hours * 3600) << c.zone;
    EXPECT_EQ(clock.DayOf(c.startsAt * 1000 - 1), day - 1) << c.zone;
    EXPECT_EQ(clock.DayOf(c.startsAt * 1000), day) << c.zone;
  }
  // A fixed offset gives the same days as the zone that keeps it.
  sbs::DayClock fixed(480), shanghai(Zone("Asia/Shanghai"));
  for (int64_t ms : {int64_t{1798041599999}, int64_t{1798041600000}, int64_t{-1}, int64_t{0}})
    EXPECT_EQ(fixed.DayOf(ms), shanghai.DayOf(ms)) << ms;
}

TEST(TimeZone, NamesStayInTheZoneFolderAndBadFilesAreErrors) {
  for (const char* bad : {"../../etc/passwd", "/etc/passwd", "Asia//Shanghai", "Asia/Shanghai/",
                          "Asia/../Asia/Shanghai", "", "Nowhere/Atlantis"}) {
    std::string error;
    EXPECT_EQ(sbs::TimeZone::Load(bad, error), nullptr) << bad;
    EXPECT_NE(error.find(std::string("\"") + bad + "\""), std::string::npos) << error;
  }

  std::ifstream in(std::string("/usr/share/zoneinfo/Europe/Berlin"), std::ios::binary);
  std::stringstream real;
  real << in.rdbuf();
  ASSERT_GT(real.str().size(), 100u);
  std::string error;
  for (size_t cut : {size_t{0}, size_t{10}, size_t{44}, size_t{60}, real.str().size() / 2}) {
    error.clear();
    EXPECT_EQ(sbs::TimeZone::Parse(real.str().substr(0, cut), "Cut", error), nullptr) << cut;
    EXPECT_FALSE(error.empty()) << cut;
  }
  EXPECT_EQ(sbs::TimeZone::Parse(std::string(200, 'x'), "Junk", error), nullptr);
  EXPECT_NE(error.find("not a zone file"), std::string::npos);
  EXPECT_NE(sbs::TimeZone::Parse(real.str(), "Europe/Berlin", error), nullptr) << error;

  // The same through the server's settings, which then do not load.
  sbs::ServerSettings s;
  std::vector<std::string> errors;
  EXPECT_TRUE(
      sbs::ServerSettings::LoadText("[day]\ntime_zone = \"Europe/Berlin\"\n", "t.toml", s, errors));
  ASSERT_TRUE(s.zone);
  EXPECT_EQ(s.zone->Name(), "Europe/Berlin");
  sbs::ServerSettings bad;
  EXPECT_FALSE(
      sbs::ServerSettings::LoadText("[day]\ntime_zone = \"../x\"\n", "t.toml", bad, errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("day.time_zone"), std::string::npos);
}

}  // namespace
