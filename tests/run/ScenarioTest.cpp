// Whole fields played headless, the finger held on the screen.
#include <gtest/gtest.h>

#include "RunWorld.h"

TEST(RunScenario, AStrongPieceReachesTheGoal) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  w.DM->PD->Level = 40;  // damage 60, three projectiles
  GameControl* gc = w.StartField();
  ASSERT_NE(gc, nullptr);
  w.Hold(540, 300);
  // Stops at the first end or stage screen, or after 90 s at 60 frames a second, so a run that
  // never finishes fails the checks below instead of hanging.
  for (int f = 0; f < 60 * 90 && w.stageOpened == 0 && w.endOpened == 0; ++f) w.h.Step();
  EXPECT_EQ(w.stageOpened, 1);
  EXPECT_EQ(w.endOpened, 0);
  EXPECT_EQ(w.Field(), nullptr);
  EXPECT_EQ(w.DM->GS->StageTimes, 1);
  EXPECT_EQ(w.DM->GS->Goal.Value, "2333");
  EXPECT_FALSE(MyNumber::Compare("100", w.DM->GS->Score.Value)) << "score reached 100";
  EXPECT_NE(w.DM->GS->Money.Value, "0");
  EXPECT_GT(w.DM->GS->TotalTime, 1);
}

TEST(RunScenario, AWeakPieceIsReachedByABlock) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  GameControl* gc = w.StartField();
  ASSERT_NE(gc, nullptr);
  w.DM->GS->Goal.Value = "1000000000";  // out of reach
  w.Hold(540, 300);
  // With the goal out of reach, only a block can end this run; it gets 120 s.
  for (int f = 0; f < 60 * 120 && w.endOpened == 0; ++f) w.h.Step();
  EXPECT_EQ(w.endOpened, 1);
  EXPECT_EQ(w.stageOpened, 0);
  EXPECT_EQ(w.Field(), nullptr);
  // The end of a run must leave time running at its normal pace.
  EXPECT_EQ(w.rt().TimeScale(), 1);
}
