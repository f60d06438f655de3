// Time steps, chance and the local calendar.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/clock.h"
#include "support/Harness.h"

using namespace eng;

// The real step is limited to 0 to 0.1 s before the time scale multiplies it, so 0.05 s at scale 2
// gives a scaled 0.1 s while the real delta stays 0.05. Negative and NaN steps count as 0.
TEST(Clock, DeltaTimeIsClampedAndScaled) {
  struct Case {
    float real, scale, expectReal, expectScaled;
  };
  const Case cases[] = {
      {0.016f, 1, 0.016f, 0.016f},
      {0.5f, 1, 0.1f, 0.1f},  // a long hitch counts as 0.1 s
      {0.05f, 2, 0.05f, 0.1f},
      {0.05f, 0, 0.05f, 0},
      {-1, 1, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), 1, 0, 0},
  };
  for (const Case& c : cases) {
    Harness h;
    h.rt.SetTimeScale(c.scale);
    h.rt.Step(c.real);
    EXPECT_FLOAT_EQ(h.rt.RealDeltaTime(), c.expectReal) << c.real;
    EXPECT_FLOAT_EQ(h.rt.DeltaTime(), c.expectScaled) << c.real << " x" << c.scale;
  }
}

// The integer range excludes its upper bound; an empty or reversed range returns the lower one, so
// (5, 2) gives 5.
TEST(Clock, RandomRangesAndReproducibility) {
  Harness h;
  EXPECT_EQ(h.rt.RandomInt(5, 5), 5);
  EXPECT_EQ(h.rt.RandomInt(5, 2), 5);
  EXPECT_EQ(h.rt.RandomFloat(2.5f, 2.5f), 2.5f);
  bool seen[3] = {};
  for (int i = 0; i < 300; ++i) {
    const int v = h.rt.RandomInt(0, 3);
    ASSERT_TRUE(v >= 0 && v < 3) << v;
    seen[v] = true;
    // The width of this range, 2^32 - 1, does not fit in an int.
    const int w = h.rt.RandomInt(INT_MIN, INT_MAX);
    ASSERT_LT(w, INT_MAX);
    const float f = h.rt.RandomFloat(-1, 1);
    ASSERT_TRUE(f >= -1 && f <= 1) << f;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);

  // The same seed gives the same draws; another seed differs.
  auto draws = [](uint64_t seed) {
    // A new Runtime per call makes the seed the only difference between sequences.
    RuntimeConfig c;
    c.seed = seed;
    c.assetsDir = "";
    Runtime rt(c);
    rt.Logger().SetEcho(false);
    std::vector<int> v;
    for (int i = 0; i < 8; ++i) v.push_back(rt.RandomInt(0, 1000000));
    return v;
  };
  EXPECT_EQ(draws(7), draws(7));
  EXPECT_NE(draws(7), draws(8));
}

// Days count from 1970-01-01 and round down: one second before it is day -1, where truncating
// division would give 0. 2100 has no 29 February.
TEST(Clock, CalendarDayNumbersRoundTrip) {
  struct Case {
    DateTime d;
    int64_t day;
  };
  const Case cases[] = {
      {{1970, 1, 1, 0, 0, 0}, 0},       {{1969, 12, 31, 23, 59, 59}, -1},
      {{2000, 2, 29, 12, 0, 0}, 11016}, {{2024, 3, 1, 0, 0, 1}, 19783},
      {{2100, 3, 1, 8, 30, 0}, 47541},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.d.DayNumber(), c.day) << c.d.year << "-" << c.d.month << "-" << c.d.day;
    EXPECT_EQ(DateTime::FromWallSeconds(c.d.WallSeconds()), c.d);
  }
}

TEST(Clock, ClockSourceBelongsToOneRuntime) {
  Harness a, b;
  SetClockSource(a.rt, [] { return DateTime{2030, 6, 15, 10, 0, 0}; });
  EXPECT_EQ(LocalNow(a.rt).year, 2030);
  EXPECT_NE(LocalNow(b.rt), (DateTime{2030, 6, 15, 10, 0, 0}));
  // An empty function removes the source, so a reads the same clock as b again.
  SetClockSource(a.rt, {});
  EXPECT_EQ(LocalNow(a.rt).year, LocalNow(b.rt).year);
}
