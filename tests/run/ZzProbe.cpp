/*
 * Plays up to 300 s at each of three finger positions, opening another field after each stage, and
 * prints the outcome; only the wait for data is checked.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "RunWorld.h"
TEST(Probe, Level1) {
  for (int x : {540, 100, 300}) {
    RunWorld w;
    ASSERT_TRUE(w.WaitForData());
    w.StartField();
    w.Hold(x, 300);
    int f = 0;
    for (; f < 60 * 300 && w.endOpened == 0; ++f) {
      w.h.Step();
      if (w.stageOpened > 0 && w.Field() == nullptr) { w.NextField(); }
    }
    std::printf("x=%d t=%.1f stages=%d score=%s money=%s goal=%s\n", x, f / 60.0, w.DM->GS->StageTimes,
                w.DM->GS->Score.Value.c_str(), w.DM->GS->Money.Value.c_str(), w.DM->GS->Goal.Value.c_str());
  }
}
