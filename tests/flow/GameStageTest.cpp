// The stage reward screen: rolled rewards and their texts, the choice, confirm and exit.
#include <gtest/gtest.h>

#include "flow/FlowWorld.h"
#include "platform/format.h"

namespace {

// Drops the last character, taken to be the percent sign. Text that does not parse gives -1, which
// lies below every lower bound used here, so it fails the range check.
float Percent(const std::string& text) {  // "123.45%" -> 123.45
  return eng::ParseFloat(text.substr(0, text.size() - 1)).value_or(-1);
}

}  // namespace

TEST(GameStage, RewardRollsStayInTheirRangesAfterStages0To5) {
  FlowWorld w;
  w.NewRun();
  struct Case {
    int stage;
    float low1, high1;  // reward 1, percent
  };
  // Reward 1 grows by a quarter of its base range with each stage: 104 to 120 at stage 0, 130 to
  // 150 at stage 1, and 104 × 2.25 = 234 to 120 × 2.25 = 270 at stage 5. The other two rewards
  // keep the same range at every stage.
  for (Case c : {Case{0, 104, 120}, Case{1, 130, 150}, Case{5, 234, 270}}) {
    w.GS().StageTimes = c.stage;
    // The rolls are random, so each stage is opened many times; one opening could miss a value
    // outside the range.
    for (int opening = 0; opening < 15; ++opening) {
      GameStage* screen = w.OpenStage();
      ASSERT_NE(screen, nullptr);
      struct Expect {
        int id;
        const char* name;
        float low, high;
      };
      for (Expect e : {Expect{1, "玩家伤害乘以", c.low1, c.high1},
                       Expect{2, "增强速率乘以", 95.5f, 97}, Expect{3, "仆从生命乘以", 3, 10}}) {
        GameStageReward* cell = w.Cell(e.id);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->T.size(), 2u);
        EXPECT_EQ(cell->T[0]->text, e.name);
        // The shown percentage is the factor that applies.
        EXPECT_EQ(cell->T[1]->text, eng::FormatFixed(cell->Value * 100, 2) + "%");
        const float p = Percent(cell->T[1]->text);
        EXPECT_GE(p, e.low) << "stage " << c.stage << " reward " << e.id;
        EXPECT_LE(p, e.high) << "stage " << c.stage << " reward " << e.id;
      }
      // Cell returns the first match under the canvas, so the old screen has to go before the next
      // one opens.
      w.h.rt.Destroy(screen->Object());
      w.h.Step();
    }
  }
}

TEST(GameStage, ShowsTheRunAndEnablesConfirmOnlyAfterAChoice) {
  FlowWorld w;
  w.NewRun();
  w.GS().Score.Value = "12345";
  w.GS().MultipleRate.Value = "42";
  w.GS().BlockMultipleRate = 1.25f;
  w.GS().StageTimes = 1;
  GameStage* screen = w.OpenStage();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Score->text, "1.23^E4");
  EXPECT_EQ(screen->MultipleRate->text, "4.20^E1");
  EXPECT_EQ(screen->Damage->text, "2.00^E0");  // level 1
  EXPECT_EQ(screen->BlockMultipleRate->text, "1.2500");

  // Nothing chosen: confirm is off, and a press does nothing.
  w.h.Step(3);
  EXPECT_FALSE(screen->ConfirmButton->interactable);
  EXPECT_FALSE(w.h.Press("ConfirmButton"));
  EXPECT_EQ(w.Live<GameStage>(), screen);

  // Choose 2, then 3: only 3 is green, and the button stays on.
  ASSERT_TRUE(w.h.Press("Reward2"));
  ASSERT_TRUE(w.h.Press("Reward3"));
  EXPECT_EQ(screen->ChooseId, 3);
  // The screen takes over the roll of the cell chosen last, which is what confirm later applies.
  EXPECT_EQ(screen->Value, w.Cell(3)->Value);
  EXPECT_EQ(w.Cell(3)->I->color, (eng::Color{0, 1, 0, 1}));
  EXPECT_EQ(w.Cell(2)->I->color, (eng::Color{1, 1, 1, 1}));
  EXPECT_EQ(w.Cell(1)->I->color, (eng::Color{1, 1, 1, 1}));
  EXPECT_TRUE(screen->ConfirmButton->interactable);

  // Confirm applies only the cut of the row strength and starts the next field.
  const std::string damage = w.GS().CurR.Damage.Value;
  // The expected value takes the same road as the game: the factor is cut to four decimals as
  // text, then multiplied as a MyNumber, so both round alike. A roll of 0.05 gives 42 × 0.05 =
  // 2.1, kept as 2. The strength may not fall below 1.
  MyNumber expected;
  expected.Value = "42";
  expected.Multiple(eng::FormatFixed(screen->Value, 4));
  if (expected.Value == "0") expected.Value = "1";
  screen->DoConfirm();  // checked before the new field's rows change the run
  EXPECT_EQ(w.Live<GameStage>(), nullptr);
  EXPECT_NE(w.Live<GameControl>(), nullptr);
  EXPECT_EQ(w.GS().MultipleRate.Value, expected.Value);
  // Reward 3 touches the row strength alone; damage and growth must come through the change of
  // screens unaltered.
  EXPECT_EQ(w.GS().CurR.Damage.Value, damage);
  EXPECT_FLOAT_EQ(w.GS().BlockMultipleRate, 1.25f);
}

TEST(GameStage, ConfirmAppliesTheChosenReward) {
  struct Case {
    int id;
    float value;
    const char* damage;  // after
    const char* strength;
    float growth;
  };
  // 15 × 1.4321 = 21.48 → 21; 10 × 0.05 = 0.5 → 0 → raised to 1; 2 × 0.96.
  for (Case c : {Case{1, 1.4321f, "21", "10", 2}, Case{3, 0.05f, "15", "1", 2},
                 Case{3, 0.5f, "15", "5", 2}, Case{2, 0.96f, "15", "10", 2 * 0.96f}}) {
    FlowWorld w;
    w.NewRun();
    w.GS().CurR.Damage.Value = "15";
    w.GS().MultipleRate.Value = "10";
    w.GS().BlockMultipleRate = 2;
    w.GS().StageTimes = 1;  // a goal was reached: the next field keeps the run's values
    GameStage* screen = w.OpenStage();
    ASSERT_NE(screen, nullptr);
    // The order matters. OpenStage has already run the frame in which the cell rolls, so this
    // value is not overwritten, and choosing copies it to the screen, so it must be in place
    // before ChooseThis.
    w.Cell(c.id)->Value = c.value;  // a known roll
    w.Cell(c.id)->ChooseThis();
    screen->DoConfirm();
    // Checked before another frame runs, while the new field has not yet had time to change the
    // run. Each row also checks the two values its reward must leave alone.
    EXPECT_EQ(w.GS().CurR.Damage.Value, c.damage) << "reward " << c.id << " x " << c.value;
    EXPECT_EQ(w.GS().MultipleRate.Value, c.strength) << "reward " << c.id << " x " << c.value;
    EXPECT_FLOAT_EQ(w.GS().BlockMultipleRate, c.growth);
    w.h.Step();
    EXPECT_EQ(w.Count<GameStage>(), 0);
    EXPECT_EQ(w.Count<GameControl>(), 1);
  }
}

TEST(GameStage, ExitOpensTheEndScreenWithoutAnyReward) {
  FlowWorld w;
  w.NewRun();
  w.GS().MultipleRate.Value = "10";
  w.GS().BlockMultipleRate = 2;
  w.OpenStage();
  // A reward is chosen first to show that choosing alone changes nothing; only confirm applies it,
  // and exit drops it.
  ASSERT_TRUE(w.h.Press("Reward1"));
  ASSERT_TRUE(w.h.Press("ExitButton"));
  EXPECT_EQ(w.Count<GameStage>(), 0);
  EXPECT_EQ(w.Count<GameEnd>(), 1);
  EXPECT_EQ(w.Count<GameControl>(), 0);
  EXPECT_EQ(w.GS().CurR.Damage.Value, "2");
  EXPECT_EQ(w.GS().MultipleRate.Value, "10");
  EXPECT_FLOAT_EQ(w.GS().BlockMultipleRate, 2);
}

TEST(GameStage, AChoiceBeforeTheCellsFirstFrameUsesARolledValue) {
  FlowWorld w;
  w.NewRun();
  w.GS().CurR.Damage.Value = "100";
  // Spawned directly because OpenStage would step a frame, and the point is to choose before the
  // cell has had one.
  w.h.rt.Spawn(*w.h.rt.LoadTemplate("Prefabs/GameStage"), w.canvas);
  GameStage* screen = w.Live<GameStage>();
  w.Cell(1)->ChooseThis();  // no frame has run yet
  // 1.04 is the lowest factor of reward 1 at stage 0, so the cell must have rolled by the time it
  // is chosen. An unrolled 0 would turn the damage of 100 into 0.
  EXPECT_GE(screen->Value, 1.04f);
  screen->DoConfirm();
  // The roll is random, so the test only rules out a damage wiped to zero instead of naming an
  // exact result.
  EXPECT_NE(w.GS().CurR.Damage.Value, "0");
}
