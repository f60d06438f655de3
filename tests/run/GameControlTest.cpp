// The run controller: goal, end of run, pause, speed creep, start bonuses, labels.
#include <gtest/gtest.h>

#include <algorithm>

#include "RunWorld.h"
#include "run/BlockPieceControl.h"
#include "run/ObstacleControl.h"

namespace {
// Runs the controller from outside: a test starts a field, usually removes the spawner and holds a
// touch, then changes the score, the touch or the clock and steps frames. Results are read from
// the counts of opened screens and from DM->GS. That state outlives a field, so goals, stage
// counts and weapon values carry over into NextField. The field itself is freed when its stage or
// run ends, so its pointers must not be used after that step.
constexpr float kCentreX = 540;
constexpr float kLowY = 300;
}  // namespace

TEST(GameControl, AScoreEqualToTheGoalOpensTheStageScreenOnce) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  GameControl* gc = w.StartField();
  ASSERT_NE(gc, nullptr);
  w.RemoveSpawner();
  w.Hold(kCentreX, kLowY);
  EXPECT_EQ(gc->Percentage->text, "0.0%");
  gc->Percentage->text = "?";
  gc->RenewText();
  EXPECT_EQ(gc->Percentage->text, "0.0%") << "written again over another text";
  EXPECT_EQ(gc->ChangeTrans->Size().x, 0);
  // The empty bar sits at −500 and a full one puts the marker at 500, so the track spans 1000
  // units around zero.
  EXPECT_EQ(gc->ChangeTrans->AnchoredPosition().x, -500);

  w.DM->GS->Score.Value = "100";  // equal to the first goal
  gc->RenewText();
  EXPECT_EQ(gc->Percentage->text, "100.0%");
  EXPECT_EQ(gc->PlayerModel->AnchoredPosition().x, 500);
  // Kept as an id because the field is gone once the goal is handled.
  const eng::ObjectId field = gc->Object().Id();
  // RenewText only brought the labels up to date; the goal is acted on as frames run, after the
  // opening quarter second.
  w.h.StepSeconds(1);
  EXPECT_EQ(w.stageOpened, 1);
  EXPECT_EQ(w.endOpened, 0);
  EXPECT_EQ(w.rt().Find(field), nullptr);
  EXPECT_EQ(w.DM->GS->StageTimes, 1);
  EXPECT_EQ(w.DM->GS->Goal.Value, "2333");
}

TEST(GameControl, GoalsGrowByTheStageFactor) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  w.Hold(kCentreX, kLowY);
  // From the first goal of 100 the factors are about 23.33, 26.67 and 30, so the factor itself
  // grows with the stage; the goals stay whole numbers.
  const char* goals[] = {"2333", "62213", "1866390"};
  for (int stage = 0; stage < 3; ++stage) {
    // Only the first pass starts a run; the later ones continue it, keeping the goal reached so
    // far.
    GameControl* gc = stage == 0 ? w.StartField() : w.NextField();
    ASSERT_NE(gc, nullptr);
    w.RemoveSpawner();
    w.DM->GS->Score.Value = w.DM->GS->Goal.Value;
    // Long enough to get past the quarter second in which a new field does not test its goal.
    w.h.StepSeconds(0.5f);
    EXPECT_EQ(w.DM->GS->Goal.Value, goals[stage]) << "after stage " << stage + 1;
  }
  EXPECT_EQ(w.stageOpened, 3);
}

TEST(GameControl, TheGoalIsNotTestedInTheFirstQuarterSecond) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  GameControl* gc = w.StartField();
  w.RemoveSpawner();
  w.Hold(kCentreX, kLowY);
  w.DM->GS->Score.Value = "500";
  w.h.StepSeconds(0.2f);
  EXPECT_FALSE(gc->IsStageGame);
  // This brings the field to 0.3 s, past the limit. From here gc is not touched, as the field has
  // ended.
  w.h.StepSeconds(0.1f);
  EXPECT_EQ(w.stageOpened, 1);
}

TEST(GameControl, TwoBlocksTouchingThePlayerInOneStepEndTheRunOnce) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  GameControl* gc = w.StartField();
  w.RemoveSpawner();
  w.Hold(kCentreX, kLowY);
  w.h.Step(2);
  // Two rows right on the player piece.
  eng::GameObject* player = w.rt().Find("Player");
  ASSERT_NE(player, nullptr);
  // Both rows are in place before the next step, so their contacts arrive together and the second
  // finds the run already ending.
  for (int i = 0; i < 2; ++i) {
    eng::GameObject* row = w.rt().Spawn(*w.rt().LoadTemplate("Prefabs/Obstacle/0"), &gc->Object());
    row->SetWorldPosition(player->WorldPosition());
    row->Get<ObstacleControl>()->Ini("1000", gc);
  }
  w.h.Step(3);
  EXPECT_EQ(w.endOpened, 1);
  EXPECT_EQ(w.stageOpened, 0);
  EXPECT_EQ(w.Field(), nullptr);
}

TEST(GameControl, PausesWithoutATouchAndResumesOnTheNextTouch) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  GameControl* gc = w.StartField();
  w.RemoveSpawner();
  w.Hold(kCentreX, kLowY);
  w.h.Step(2);
  // A row with a hole in the middle passes the piece by.
  eng::GameObject* row = w.rt().Spawn(*w.rt().LoadTemplate("Prefabs/Obstacle/4"), &gc->Object());
  row->SetWorldPosition({540, 1900, 0});
  row->Get<ObstacleControl>()->Ini("1000", gc);
  w.h.Release();
  // The pause falls between 3.3 and 3.6 s without a touch; the two checks bracket it.
  w.h.StepSeconds(3.3f);
  EXPECT_EQ(w.rt().TimeScale(), 1);
  EXPECT_FALSE(gc->StopImage->ActiveSelf());
  w.h.StepSeconds(0.3f);
  EXPECT_EQ(w.rt().TimeScale(), 0);
  EXPECT_TRUE(gc->StopImage->ActiveSelf());

  // Frozen: rows do not move and play time does not grow.
  auto rows = gc->Object().GetAllInChildren<ObstacleControl>();
  ASSERT_FALSE(rows.empty());
  const float y = rows.front()->Object().WorldPosition().y;
  const float time = w.DM->GS->TotalTime;
  // Frames still run at time scale 0, so this shows that the game stands still and not merely that
  // nothing was stepped.
  w.h.StepSeconds(2);
  EXPECT_EQ(rows.front()->Object().WorldPosition().y, y);
  EXPECT_EQ(w.DM->GS->TotalTime, time);

  w.Hold(kCentreX, kLowY);
  w.h.Step();
  EXPECT_EQ(w.rt().TimeScale(), 1);
  EXPECT_FALSE(gc->StopImage->ActiveSelf());
  // The first frame restores the time scale; movement is checked after a second one.
  w.h.Step();
  EXPECT_LT(rows.front()->Object().WorldPosition().y, y);
}

TEST(GameControl, RowsCreepFasterWithoutKillsUntilABlockBreaks) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  GameControl* gc = w.StartField();
  w.RemoveSpawner();
  w.Hold(kCentreX, kLowY);
  w.h.StepSeconds(1.4f);
  EXPECT_FLOAT_EQ(w.DM->GS->ObstacleSpeedRate, 1);
  w.h.StepSeconds(0.2f);  // past 1.5 s: +0.004 per frame
  // The bounds admit 3 to 12 increments: 1 + 3 × 0.004 = 1.012 and 1 + 12 × 0.004 = 1.048.
  EXPECT_GT(w.DM->GS->ObstacleSpeedRate, 1.01f);
  EXPECT_LT(w.DM->GS->ObstacleSpeedRate, 1.05f);
  w.h.StepSeconds(5);
  EXPECT_GE(w.DM->GS->ObstacleSpeedRate, 1.5f);
  // The creep stops once 1.5 is reached, and the last increment may overshoot it by up to 0.004.
  EXPECT_LT(w.DM->GS->ObstacleSpeedRate, 1.5041f);

  // Breaking a block resets the creep at once and throws out 28 pieces in the colour passed in,
  // with the piece at index 14 moving at half the speed of the first.
  gc->BreakBlock({540, 1000, 0}, {0, 0, 1, 1});
  EXPECT_EQ(w.DM->GS->ObstacleSpeedRate, 1);
  auto pieces = gc->Object().GetAllInChildren<BlockPieceControl>();
  ASSERT_EQ(pieces.size(), 28u);
  EXPECT_FLOAT_EQ(pieces[0]->MoveSpeed, 700);
  EXPECT_FLOAT_EQ(pieces[14]->MoveSpeed, 350);
  EXPECT_EQ(pieces[0]->Object().Get<eng::Image>()->color, (eng::Color{0, 0, 1, 1}));
  // Drawn in hierarchy order: the debris come before the pause overlay, so it covers them.
  std::vector<const eng::GameObject*> order;
  // Lists a parent before its children, which is the drawing order. The lambda receives itself as
  // an argument because it cannot call itself by name.
  auto walk = [&](auto& self, const eng::GameObject& o) -> void {
    order.push_back(&o);
    for (const eng::GameObject* c : o.Children()) self(self, *c);
  };
  walk(walk, gc->Object());
  auto at = [&](const eng::GameObject* o) {
    return std::find(order.begin(), order.end(), o) - order.begin();
  };
  for (auto* p : pieces) EXPECT_LT(at(&p->Object()), at(gc->StopImage));
  // By now the debris must have removed itself.
  w.h.StepSeconds(0.5f);
  EXPECT_TRUE(gc->Object().GetAllInChildren<BlockPieceControl>().empty());
}

TEST(GameControl, StartBonusesApplyOnlyOnTheFirstFieldOfARun) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  // Set before StartField, which applies the bonuses: damage 2 becomes 4 and attack speed 1.5
  // becomes 3.
  w.DM->TE->StartDamage = 1;  // × 2.000
  w.DM->TE->StartSpeed = 1;   // × 2
  ASSERT_NE(w.StartField(), nullptr);
  EXPECT_EQ(w.DM->GS->CurR.Damage.Value, "4");
  EXPECT_FLOAT_EQ(w.DM->GS->CurR.AttackSpeed, 3.0f);
  struct Case {
    int stage, revive;
  } later[] = {{1, 0}, {0, 1}};
  // Either count above zero marks a later field. A second bonus would show as damage 8 and speed
  // 6.
  for (const Case& c : later) {
    w.DM->GS->StageTimes = c.stage;
    w.DM->GS->ReviveTimes = c.revive;
    ASSERT_NE(w.NextField(), nullptr);
    EXPECT_EQ(w.DM->GS->CurR.Damage.Value, "4");
    EXPECT_FLOAT_EQ(w.DM->GS->CurR.AttackSpeed, 3.0f);
  }
}

TEST(GameControl, HitsPulseTheLabelsWhichShrinkBackToRest) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  GameControl* gc = w.StartField();
  w.RemoveSpawner();
  w.Hold(kCentreX, kLowY);
  w.DM->GS->Money.Value = "12345";
  gc->BigScoreText();
  EXPECT_EQ(gc->ScoreText->fontSize, 130);
  EXPECT_EQ(gc->MoneyText->fontSize, 75);
  // Large amounts are shortened to three leading digits and an exponent: 12345 reads 1.23^E4.
  EXPECT_EQ(gc->MoneyText->text, "1.23^E4");
  w.h.StepSeconds(3);
  EXPECT_EQ(gc->ScoreText->fontSize, 97);
  EXPECT_EQ(gc->MoneyText->fontSize, 53);
}

TEST(GameControl, AFieldShowsOneOfTheBackgrounds) {
  RunWorld w({"Pic/Background/1", "Pic/Background/2"});
  ASSERT_TRUE(w.WaitForData());
  GameControl* gc = w.StartField();
  const eng::Sprite* s = gc->Object().Get<eng::Image>()->sprite;
  ASSERT_NE(s, nullptr);
  // Which of the two pictures is used is left open, so either one passes.
  EXPECT_TRUE(s == w.DM->GameFieldBackground[1] || s == w.DM->GameFieldBackground[2]);
}
