// The records' formulas, usable without a runtime.
#include <gtest/gtest.h>

#include "data/Difficulty.h"
#include "data/PlayerData.h"

TEST(PlayerData, DefaultsBeforeTheStoredProfileIsRead) {
  PlayerData pd;
  EXPECT_EQ(pd.Money.Value, "500");
  EXPECT_EQ(pd.Exp.Value, "0");
  EXPECT_EQ(pd.HighestScore.Value, "0");
  EXPECT_EQ(pd.AdExp.Value, "0");
  EXPECT_EQ(pd.Level, 1);
  EXPECT_EQ(pd.CurRobotId, 1);
  EXPECT_EQ(pd.CurCharacterId, 1);
  EXPECT_TRUE(pd.RobotUnlock[1]);
  EXPECT_FALSE(pd.RobotUnlock[2]);
  EXPECT_EQ(pd.T.size(), 1001u);
}

TEST(PlayerData, NeedExpForLevelsOneToEight) {
  const char* expected[] = {"15", "55", "105", "165", "235", "315", "810", "1010"};
  PlayerData pd;
  // NeedExp hands back a reference to one shared object, which the next call overwrites. A caller
  // that needs the figures of two levels at once must copy Value before asking again.
  MyNumber* first = &pd.NeedExp();
  for (int level = 1; level <= 8; ++level) {
    pd.Level = level;
    MyNumber& need = pd.NeedExp();
    EXPECT_EQ(need.Value, expected[level - 1]) << "level " << level;
    EXPECT_EQ(&need, first) << "always the same object";
  }
}

// The three inputs add up independently in these cases: 3.0909 for S, 3.75 for M and 0.625 for B
// give the 7.4659 of the row with all three at 1. B does not grow in proportion, since 1024 times
// the input yields 8.1225, 13 times the result.
TEST(Difficulty, ScoreMultipleExamples) {
  struct Case {
    float S, M, B, expected;
  } cases[] = {
      {0, 0, 0, 0},     {1, 1, 1, 7.4659f}, {1, 0, 0, 3.0909f},
      {0, 1, 0, 3.75f}, {0, 0, 1, 0.625f},  {0, 0, 1024, 8.1225f},
  };
  for (const Case& c : cases) {
    Difficulty d;
    d.BlockSpawnRate = c.S;
    d.BlockMultipleRate = c.M;
    d.BlockIni = c.B;
    EXPECT_NEAR(d.ScoreMultiple(), c.expected, 0.00005f)
        << "S " << c.S << " M " << c.M << " B " << c.B;
  }
}
