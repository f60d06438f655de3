// A field that hands over in the very frame the touch pause begins (the goal reached, or a
// block touching the player while the pause starts): the next screen, and the menu after it,
// run with the time scale at 1.
#include <gtest/gtest.h>

#include "flow/FlowWorld.h"
#include "run/ObstacleSpawner.h"

namespace {

struct Case {
  const char* what;
  bool goal;  // the goal is reached (else a block touches the player)
};

}  // namespace

TEST(HandOver, APauseBegunInTheLastFrameOfAFieldDoesNotFreezeWhatFollows) {
  auto play = [](const Case& c) {
    SCOPED_TRACE(c.what);
    FlowWorld w;
    w.NewRun();
    w.h.rt.Spawn(*w.h.rt.LoadTemplate("Prefabs/GameField"), w.canvas);
    w.h.Step();
    GameControl* gc = w.Live<GameControl>();
    ASSERT_NE(gc, nullptr);
    for (ObstacleSpawner* s : gc->Object().GetAllInChildren<ObstacleSpawner>())
      w.h.rt.Destroy(s->Object());
    w.h.Hold({540, 300});
    w.h.StepSeconds(0.5f);  // past the goal test's first quarter second
    w.h.Release();
    w.h.Step();

    // No touch for just under 3.5 s: the next frame starts the pause.
    gc->NoTouchTime = 3.49f;
    if (c.goal) {
      w.GS().Score.Value = w.GS().Goal.Value;
      w.h.Step();
      ASSERT_EQ(w.Count<GameStage>(), 1);
      EXPECT_EQ(w.h.rt.TimeScale(), 1) << "the stage screen opens paused";
      ASSERT_TRUE(w.h.Press("ExitButton"));
    } else {
      w.h.Step();
      ASSERT_EQ(w.h.rt.TimeScale(), 0);
      ASSERT_TRUE(gc->StopImage->ActiveSelf());
      gc->EndGame();  // the block that moved in that frame reports its contact
      w.h.Step();
    }
    ASSERT_EQ(w.Count<GameEnd>(), 1);
    EXPECT_EQ(w.h.rt.TimeScale(), 1) << "the end screen opens paused";

    // Back in the menu, time runs: the timed banner counts its 15 s.
    ASSERT_TRUE(w.h.Press("CloseButton"));
    ASSERT_FALSE(w.DM->Gaming);
    AutoBannerAd* autoBanner = w.canvas->Get<AutoBannerAd>();
    const float before = autoBanner->Timer;
    w.h.StepSeconds(1);
    EXPECT_NEAR(autoBanner->Timer - before, 1.0f, 0.05f) << "the menu stands still";
  };
  play({"goal reached", true});
  play({"block touched", false});
}
