/*
 * Drives the difficulty screen through button clicks and checks the labels, the enabled buttons
 * and the values the run will use. Each test calls Open, which starts a new run, sets Gaming and
 * spawns the screen. A click changes the run's values and the button states at once, while label
 * texts are read only after a further frame. The last two tests leave through Back and Confirm and
 * check what remains.
 */
#include <gtest/gtest.h>

#include "flow/SetDifficulty.h"
#include "platform/ui.h"
#include "support/MenuWorld.h"

namespace {

// The difficulty screen as the menu's start button opens it.
struct DifficultyScreen : ::testing::Test {
  MenuWorld w;
  eng::GameObject* screen = nullptr;
  // Buttons 0 to 5 are minus/plus pairs for spawn rate, growth rate and initial strength; 6
  // toggles super mode. Texts 1 to 3 show those values, 4 the bonus, 5 super mode and 6 the
  // difficulty name.
  SetDifficulty* sd = nullptr;

  void SetUp() override { w.Ready(); }
  void Open() {
    w.DM->NewGame();
    w.DM->Gaming = true;
    screen = w.Open("Prefabs/SetDifficultyShow");
    sd = screen->Get<SetDifficulty>();
    w.h.Step();
  }
  // Presses button `index` `times` times through real clicks.
  void Press(int index, int times = 1) {
    for (int i = 0; i < times; ++i) ASSERT_TRUE(w.h.Press(sd->B[index]->Object())) << index;
  }
  bool On(int index) const { return sd->B[index]->interactable; }
  std::string Line(int index) const { return sd->T[index]->text; }
};

TEST_F(DifficultyScreen, OpensAtZero) {
  Open();
  EXPECT_EQ(Line(1), "仆从生成速率\n+0.00%");
  EXPECT_EQ(Line(2), "仆从增强速率\n+0.00%");
  EXPECT_EQ(Line(3), "仆从初始强度\n+0");
  EXPECT_EQ(Line(4), "额外得分\n+0.00%");
  EXPECT_EQ(Line(5), "超能模式:关闭");
  EXPECT_EQ(Line(6), "简单");
  EXPECT_EQ(sd->T[6]->color, (eng::Color{0, 0, 0, 1}));
  for (int i : {0, 2, 4, 6}) EXPECT_FALSE(On(i)) << i;
  for (int i : {1, 3, 5}) EXPECT_TRUE(On(i)) << i;
}

TEST_F(DifficultyScreen, RatesStepToThreeAndBack) {
  Open();
  for (int rate : {0, 1}) {
    const int minus = 2 * rate, plus = 2 * rate + 1;
    // One press adds 0.25, so 11 presses give 2.75 and the twelfth reaches the limit of 3, shown
    // as 300%.
    Press(plus, 11);
    EXPECT_TRUE(On(plus)) << "2.75 can still grow";
    Press(plus);
    EXPECT_FALSE(On(plus));
    EXPECT_TRUE(On(minus));
    w.h.Step();
    EXPECT_NE(Line(1 + rate).find("+300.00%"), std::string::npos) << Line(1 + rate);
    Press(minus);
    EXPECT_TRUE(On(plus));
    w.h.Step();
    EXPECT_NE(Line(1 + rate).find("+275.00%"), std::string::npos);
  }
}

TEST_F(DifficultyScreen, InitialStrengthDoubles) {
  Open();
  const float steps[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
  for (float expect : steps) {
    // The first press goes from 0 to 1 and later ones double. 8192 is under 10000, so one more
    // press is allowed and lands on 16384.
    Press(5);
    EXPECT_EQ(w.DM->D->BlockIni, expect);
    EXPECT_TRUE(On(5)) << "still below 10000 at " << expect;
  }
  Press(5);
  EXPECT_EQ(w.DM->D->BlockIni, 16384.0f);
  EXPECT_FALSE(On(5));
  w.h.Step();
  EXPECT_EQ(Line(3), "仆从初始强度\n+16384");

  // Fourteen halvings bring 16384 down to 1; the press after that goes to 0, not 0.5.
  Press(4, 14);
  EXPECT_EQ(w.DM->D->BlockIni, 1.0f);
  EXPECT_TRUE(On(4));
  Press(4);
  EXPECT_EQ(w.DM->D->BlockIni, 0.0f);
  EXPECT_FALSE(On(4));
}

TEST_F(DifficultyScreen, BonusLabelsAndColours) {
  Open();
  const eng::Color yellow{1, 0.92156863f, 0.015686275f, 1};
  const struct {
    float S, M, B;
    const char* bonus;
    const char* label;
    eng::Color color;
  } cases[] = {
      {1, 1, 0, "+684.", "简单", {0, 0, 0, 1}},
      {3, 0, 0, "+2018.", "困难", yellow},
      {2, 2, 0, "+2065.", "困难", yellow},
      {1.5f, 1, 0, "+975.00%", "普通", {0, 0, 1, 1}},
      {3, 3, 0, "+4143.", "噩梦", {1, 0.5f, 1, 1}},
      {3, 3, 16384, "+6408.95%", "地狱", {1, 0, 0, 1}},
  };
  // The values are written past the buttons, so a frame must pass before the labels follow them.
  for (const auto& c : cases) {
    w.DM->D->BlockSpawnRate = c.S;
    w.DM->D->BlockMultipleRate = c.M;
    w.DM->D->BlockIni = c.B;
    w.h.Step();
    EXPECT_NE(Line(4).find(c.bonus), std::string::npos) << Line(4);
    EXPECT_EQ(Line(6), c.label) << Line(4);
    EXPECT_EQ(sd->T[6]->color, c.color) << Line(4);
  }
  // SM still holds the last case: 64.0895 as a factor is the label's 6408.95%.
  EXPECT_NEAR(sd->SM, 64.0895f, 1e-3);
}

TEST_F(DifficultyScreen, SuperModeFromThirteenDigits) {
  w.PD().HighestScore.Value = "999999999999";
  Open();
  EXPECT_FALSE(On(6));
  w.h.rt.Destroy(*screen);

  w.PD().HighestScore.Value = "1000000000000";
  Open();
  ASSERT_TRUE(On(6));
  Press(6);
  w.h.Step();
  EXPECT_EQ(Line(5), "超能模式:开启");
  EXPECT_TRUE(w.DM->GS->SuperMode);
  Press(6);
  w.h.Step();
  EXPECT_EQ(Line(5), "超能模式:关闭");
}

TEST_F(DifficultyScreen, BackClearsGamingAndTheNextStartIsFresh) {
  w.PD().HighestScore.Value = "1000000000000";
  Open();
  Press(1, 3);
  Press(6);
  // The id is taken before the click, because the click destroys the screen and the pointer must
  // not be used afterwards.
  const eng::ObjectId id = screen->Id();
  ASSERT_TRUE(w.h.Press(*w.Find(screen, "Back")));
  EXPECT_FALSE(w.DM->Gaming);
  EXPECT_EQ(w.h.rt.Find(id), nullptr) << "the screen is gone";

  Open();
  EXPECT_EQ(w.DM->D->BlockSpawnRate, 0.0f);
  EXPECT_FALSE(w.DM->GS->SuperMode);
  EXPECT_EQ(Line(1), "仆从生成速率\n+0.00%");
}

TEST_F(DifficultyScreen, ConfirmHandsOverToTheField) {
  Open();
  Press(3, 2);
  const eng::ObjectId id = screen->Id();
  ASSERT_TRUE(w.h.Press(*w.Find(screen, "Confirm")));
  EXPECT_EQ(w.h.rt.Find(id), nullptr) << "the screen is gone";
  EXPECT_TRUE(w.DM->Gaming) << "the run keeps Gaming set";
  ASSERT_EQ(w.canvas->Children().size(), 2u) << "the menu and the new field";
  EXPECT_NE(w.canvas->Children()[1], w.menu);
  EXPECT_EQ(w.DM->D->BlockMultipleRate, 0.5f);
}

}  // namespace
