// The board's day by a time zone's calendar: zone files read from the system, days of 23 and
// 25 hours where clocks change, names that cannot leave the zone folder, damaged files.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DayClock.h"
#include "ServerSettings.h"
#include "TimeZone.h"
#include "support/TempDir.h"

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

// Zone sources compiled at test time by the system's zic with "-b slim": such files stop
// listing transitions once the rule at the file's end (a POSIX TZ string) can tell them.
const char* const kZoneSource = R"(# name from to - month day time save letter
Rule US 1967 2006 - Oct lastSun 2:00 0 S
Rule US 1987 2006 - Apr Sun>=1 2:00 1:00 D
Rule US 2007 max - Mar Sun>=8 2:00 1:00 D
Rule US 2007 max - Nov Sun>=1 2:00 0 S
Zone America/New_York -4:56:02 - LMT 1883 Nov 18 17:00u
 -5:00 US E%sT
Rule AN 2001 2007 - Oct lastSun 2:00s 1:00 D
Rule AN 2006 only - Apr Sun>=1 2:00s 0 S
Rule AN 2007 only - Mar lastSun 2:00s 0 S
Rule AN 2008 max - Apr Sun>=1 2:00s 0 S
Rule AN 2008 max - Oct Sun>=1 2:00s 1:00 D
Zone Australia/Sydney 10:04:52 - LMT 1895 Feb
 10:00 AN AE%sT
Zone Sb/Only_Here 3:30 - +0330
)";

struct SlimZones {
  TempDir dir;
  std::string tzdir = (dir.path / "zoneinfo").string();
  bool made = false;
  SlimZones() {
    std::ofstream((dir.path / "zones.txt").string()) << kZoneSource;
    std::string cmd = "PATH=\"$PATH:/usr/sbin:/sbin\" zic -b slim -d '" + tzdir + "' '" +
                      (dir.path / "zones.txt").string() + "'";
    made = std::system(cmd.c_str()) == 0;
  }
};

// $TZDIR set for one scope.
struct ZoneFolder {
  std::string before;
  bool had;
  explicit ZoneFolder(const std::string& dir) {
    const char* v = std::getenv("TZDIR");
    had = v != nullptr;
    if (v) before = v;
    ::setenv("TZDIR", dir.c_str(), 1);
  }
  ~ZoneFolder() {
    if (had)
      ::setenv("TZDIR", before.c_str(), 1);
    else
      ::unsetenv("TZDIR");
  }
};

TEST(TimeZone, RulesAfterTheLastListedTransitionComeFromTheFilesFooter) {
  SlimZones slim;
  ASSERT_TRUE(slim.made) << "zic could not compile the zone source";
  struct Case {
    const char* zone;
    int y;
    unsigned m, d;
    int64_t offsetHours;  // at that local midnight
    int64_t hours;        // length of that day
  };
  const Case cases[] = {
      {"America/New_York", 2026, 1, 15, -5, 24}, {"America/New_York", 2026, 7, 1, -4, 24},
      {"America/New_York", 2037, 1, 15, -5, 24}, {"America/New_York", 2037, 7, 1, -4, 24},
      {"America/New_York", 2038, 1, 15, -5, 24}, {"America/New_York", 2038, 3, 14, -5, 23},
      {"America/New_York", 2038, 7, 1, -4, 24},  {"America/New_York", 2038, 11, 7, -4, 25},
      {"America/New_York", 2039, 1, 15, -5, 24}, {"America/New_York", 2100, 7, 1, -4, 24},
      {"Australia/Sydney", 2026, 1, 15, 11, 24}, {"Australia/Sydney", 2026, 7, 1, 10, 24},
      {"Australia/Sydney", 2038, 1, 15, 11, 24}, {"Australia/Sydney", 2038, 4, 4, 11, 25},
      {"Australia/Sydney", 2038, 7, 1, 10, 24},  {"Australia/Sydney", 2038, 10, 3, 10, 23},
      {"Australia/Sydney", 2039, 1, 15, 11, 24},
  };
  // The same days from the slim files and from the system's own (which list transitions only
  // to 2037).
  for (const std::string& dir : {slim.tzdir, std::string("/usr/share/zoneinfo")}) {
    for (const Case& c : cases) {
      std::string error;
      auto z = sbs::TimeZone::Load(c.zone, error, dir);
      ASSERT_TRUE(z) << error;
      sbs::DayClock clock(z);
      int64_t day = DayNumber(c.y, c.m, c.d);
      int64_t startsAt = day * 86400 - c.offsetHours * 3600;
      std::string where = dir + " " + c.zone + " " + std::to_string(c.y) + "-" +
                          std::to_string(c.m) + "-" + std::to_string(c.d);
      EXPECT_EQ(z->OffsetAt(startsAt), c.offsetHours * 3600) << where;
      EXPECT_EQ(clock.DayEndsAt(day - 1), startsAt) << where;
      EXPECT_EQ(clock.DayEndsAt(day) - startsAt, c.hours * 3600) << where;
      EXPECT_EQ(clock.DayOf(startsAt * 1000 - 1), day - 1) << where;
      EXPECT_EQ(clock.DayOf(startsAt * 1000), day) << where;
    }
  }

  // The server's settings read zones from $TZDIR.
  ZoneFolder folder(slim.tzdir);
  sbs::ServerSettings s;
  std::vector<std::string> errors;
  ASSERT_TRUE(
      sbs::ServerSettings::LoadText("[day]\ntime_zone = \"Sb/Only_Here\"\n", "t.toml", s, errors))
      << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(s.zone->OffsetAt(0), 3 * 3600 + 1800);
  ASSERT_TRUE(sbs::ServerSettings::LoadText("[day]\ntime_zone = \"America/New_York\"\n", "t.toml",
                                            s, errors));
  EXPECT_EQ(s.zone->OffsetAt(DayNumber(2027, 1, 15) * 86400), -5 * 3600);
}

TEST(TimeZone, NamesStayInTheZoneFolderAndBadFilesAreErrors) {
  for (const char* bad : {"../../etc/passwd", "/etc/passwd", "Asia//Shanghai", "Asia/Shanghai/",
                          "Asia/../Asia/Shanghai", "", "Nowhere/Atlantis"}) {
    std::string error;
    EXPECT_EQ(sbs::TimeZone::Load(bad, error), nullptr) << bad;
    EXPECT_NE(error.find(std::string("\"") + bad + "\""), std::string::npos) << error;
  }

  // Damaged files, each under a name of its own: cut short, junk, a closing rule that is not one.
  std::ifstream in(std::string("/usr/share/zoneinfo/Europe/Berlin"), std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string real = read.str();
  ASSERT_GT(real.size(), 100u);
  const size_t footer = real.rfind('\n', real.size() - 2) + 1;
  ASSERT_EQ(real.substr(footer), "CET-1CEST,M3.5.0,M10.5.0/3\n");
  TempDir dir;
  std::string error;
  auto load = [&](const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir.path / "Bad");
    std::ofstream((dir.path / "Bad" / name).string(), std::ios::binary) << bytes;
    error.clear();
    return sbs::TimeZone::Load("Bad/" + name, error, dir.str());
  };
  for (size_t cut :
       {size_t{0}, size_t{10}, size_t{44}, size_t{60}, real.size() / 2, footer, real.size() - 1}) {
    EXPECT_EQ(load("Cut" + std::to_string(cut), real.substr(0, cut)), nullptr) << cut;
    EXPECT_NE(error.find("\"Bad/Cut" + std::to_string(cut) + "\""), std::string::npos) << error;
  }
  EXPECT_EQ(load("Junk", std::string(200, 'x')), nullptr);
  EXPECT_NE(error.find("not a zone file"), std::string::npos) << error;
  EXPECT_EQ(load("Rule", real.substr(0, footer) + "CET-1CEST,M3.5.0,M13.5.0/3\n"), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_NE(load("Whole", real), nullptr) << error;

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
