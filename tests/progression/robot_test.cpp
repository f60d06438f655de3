/*
 * Checks that robots unlock by player level between runs and that the robot screen shows and
 * changes the chosen one. Unlocking happens in a periodic pass, so the tests change the level and
 * then let just over a second go by. A choice made on the screen is stored as CurRobotId, and
 * RefreshRobot carries it into the robot used in play.
 */
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "progression/CreateRobotModel.h"
#include "progression/RobotModel.h"
#include "support/MenuWorld.h"

namespace {

TEST(RobotManager, UnlocksByLevelOnlyBetweenRuns) {
  MenuWorld w;
  w.Ready();
  PlayerData& PD = w.PD();
  EXPECT_TRUE(PD.RobotUnlock[1]);
  EXPECT_FALSE(PD.RobotUnlock[2]);

  PD.Level = 4;
  w.DM->Gaming = true;
  // Two seconds is longer than the 1.05 that suffice below, so it is the run and not a lack of
  // time that keeps the robot locked.
  w.h.StepSeconds(2);
  EXPECT_FALSE(PD.RobotUnlock[2]) << "nothing unlocks during a run";

  w.DM->Gaming = false;
  w.h.StepSeconds(1.05f);
  EXPECT_TRUE(PD.RobotUnlock[2]);
  EXPECT_TRUE(PD.RobotUnlock[3]);
  EXPECT_FALSE(PD.RobotUnlock[4]) << "robot 4 needs level 6";
}

struct RobotScreen : ::testing::Test {
  MenuWorld w;
  eng::GameObject* screen = nullptr;
  void SetUp() override {
    w.Ready();
    screen = w.Open("Prefabs/RobotShow");
    w.h.Step();
  }
  // Robot ids start at 1 and the children at 0.
  RobotModel& Cell(int id) {
    return *screen->Get<CreateRobotModel>()->Content->Children()[id - 1]->Get<RobotModel>();
  }
};

TEST_F(RobotScreen, SevenRobotsInThreeRowsWithStats) {
  CreateRobotModel& crm = *screen->Get<CreateRobotModel>();
  EXPECT_EQ(crm.Content->Children().size(), 7u);
  // Three rows at 350 each; the seventh robot has the last row to itself.
  EXPECT_EQ(crm.Content->Size().y, 1050.0f);
  EXPECT_EQ(crm.T->text, "攻击:2.00^E0\n攻速:1.5\n弹道:1");
  EXPECT_EQ(Cell(1).I[1]->sprite, w.DM->RS[1].Spr);
}

TEST_F(RobotScreen, ChosenLockedAndChoosable) {
  RobotModel& first = Cell(1);
  EXPECT_TRUE(first.Mark->ActiveSelf());
  EXPECT_FALSE(first.B->interactable);

  RobotModel& second = Cell(2);
  EXPECT_FALSE(second.B->interactable);
  EXPECT_TRUE(second.Unlock->ActiveSelf());
  EXPECT_EQ(second.UnlockText->text, "未解锁\n2级解锁");
  EXPECT_EQ(second.UnlockText->color, (eng::Color{1, 0, 0, 1}));

  w.PD().Level = 4;
  w.h.StepSeconds(1.05f);
  RobotModel& third = Cell(3);
  EXPECT_TRUE(third.B->interactable);
  EXPECT_FALSE(third.Unlock->ActiveSelf());
  EXPECT_EQ(third.UnlockText->text, "");

  // Brings the robot in play up to date before it is copied, so the comparison below sees the
  // effect of the choice alone.
  w.DM->RefreshRobot();
  // A copy is needed because the second RefreshRobot writes to the same object; the reference
  // taken later reads the new state.
  const Robot before = w.DM->GS->CurR;
  ASSERT_TRUE(w.h.Press(third.Object()));
  EXPECT_EQ(w.PD().CurRobotId, 3);
  w.h.Step();
  EXPECT_TRUE(third.Mark->ActiveSelf());
  EXPECT_FALSE(first.Mark->ActiveSelf());
  EXPECT_TRUE(first.B->interactable);

  w.DM->RefreshRobot();
  const Robot& after = w.DM->GS->CurR;
  EXPECT_EQ(after.Damage.Value, before.Damage.Value) << "the choice changes only the picture";
  EXPECT_EQ(after.AttackSpeed, before.AttackSpeed);
  EXPECT_EQ(after.PerShoot, before.PerShoot);
  EXPECT_EQ(w.DM->GS->CurR.Spr, w.DM->RS[3].Spr);
}

}  // namespace
