/*
 * Checks talents from the price formula up to the screen that sells them. The formula tests work
 * on loose Talent records, and the manager test checks that levels reach the effect values between
 * runs. TalentScreen opens the list, from which OpenPanel brings up the panel that shows one
 * talent and upgrades it. The panel refreshes as frames run, so after changing money a test steps
 * once before looking at the button.
 */
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "progression/CreateTalentModel.h"
#include "progression/TalentFormula.h"
#include "progression/TalentIntro.h"
#include "progression/TalentModel.h"
#include "support/MenuWorld.h"

namespace {

// Sets just the id and the level, the two inputs these formula tests vary.
Talent MakeTalent(int id, int level) {
  Talent t;
  t.Id = id;
  t.Level = level;
  return t;
}

TEST(TalentFormula, PricesByLevel) {
  // Talents 1..8 share 10·L·(L−1)³ + 15; talent 9 is 70000·100^L.
  const struct {
    int id, level;
    // Level 3 costs 10 * 3 * 8 + 15 = 255 and level 10 costs 10 * 10 * 729 + 15 = 72915. At levels
    // 0 and 1 the product is zero, which leaves 15.
    const char* price;
  } cases[] = {
      {1, 0, "15"},    {1, 1, "15"},      {1, 2, "35"},        {1, 3, "255"},
      {4, 4, "1095"},  {8, 5, "3215"},    {2, 10, "72915"},    {1, 19, "1108095"},
      {9, 0, "70000"}, {9, 1, "7000000"}, {9, 2, "700000000"},
  };
  for (const auto& c : cases) {
    Talent t = MakeTalent(c.id, c.level);
    EXPECT_EQ(TalentFormula::UpgradeNeed(t).Value, c.price) << c.id << " at " << c.level;
    // The returned reference points into the talent, so it is valid only as long as the record is.
    EXPECT_EQ(&TalentFormula::UpgradeNeed(t), &t.Result) << "the record's own object";
  }
}

TEST(TalentFormula, NamesAndEffects) {
  EXPECT_EQ(TalentFormula::Name(MakeTalent(1, 0)), "苍龙·角");
  EXPECT_EQ(TalentFormula::EffectName(MakeTalent(9, 0)), "武装贯穿数目");
  EXPECT_FLOAT_EQ(TalentFormula::EffectValue(MakeTalent(5, 3)), 1.95f);
  // Talent 9 counts from one: level 2 gives 3, and level 0 already gives 1.
  EXPECT_FLOAT_EQ(TalentFormula::EffectValue(MakeTalent(9, 2)), 3.0f);
  EXPECT_FLOAT_EQ(TalentFormula::EffectValue(MakeTalent(1, 0)), 0.0f);
  // Valid ids are 1 to 9; the neighbours on both sides give an empty name and no effect.
  for (int bad : {0, 10}) {
    EXPECT_EQ(TalentFormula::Name(MakeTalent(bad, 3)), "");
    EXPECT_EQ(TalentFormula::EffectValue(MakeTalent(bad, 3)), 0.0f);
  }
}

TEST(TalentManager, WritesEffectsWhenReadyAndOnlyBetweenRuns) {
  MenuWorld w;
  w.Ready();
  EXPECT_EQ(w.DM->TE->CanAttack, 1) << "level 0 pierces one block, written on the first pass";

  w.PD().T[5].Level = 3;
  w.PD().T[9].Level = 2;
  w.DM->Gaming = true;  // a run started right after the upgrade
  w.h.StepSeconds(2);
  EXPECT_EQ(w.DM->TE->BlockMultipleRate, 0.0f) << "no pass during a run";

  w.DM->Gaming = false;
  // Just over a second is enough for the next pass, which picks up the levels set before the run.
  w.h.StepSeconds(1.05f);
  EXPECT_FLOAT_EQ(w.DM->TE->BlockMultipleRate, 1.95f);
  EXPECT_EQ(w.DM->TE->CanAttack, 3);
}

// The talent screen with talent 1's panel open.
struct TalentScreen : ::testing::Test {
  MenuWorld w;
  eng::GameObject* screen = nullptr;
  eng::GameObject* panel = nullptr;

  // Opens the list only. A test calls OpenPanel for a panel, and Intro may be used only after that
  // because panel is null until then.
  void SetUp() override {
    w.Ready();
    screen = w.Open("Prefabs/TalentShow");
    w.h.Step();
  }
  void OpenPanel(int cell) {
    // Cells on screen are pressed; those scrolled out of view are opened by their action.
    eng::GameObject& c = *screen->Get<CreateTalentModel>()->Content->Children()[cell - 1];
    // The test screen is 1080 wide, and a press works only on a cell whose position lies inside
    // it.
    const float x = c.WorldPosition().x;
    if (x > 0 && x < 1080)
      ASSERT_TRUE(w.h.Press(c));
    else
      c.Get<TalentModel>()->OpenIntro();
    // Looked up under the canvas, where panels are placed. Exactly one may exist, so an earlier
    // panel has to be closed before the next is opened.
    auto intros = w.canvas->GetAllInChildren<TalentIntro>();
    ASSERT_EQ(intros.size(), 1u);
    panel = &intros[0]->Object();
    w.h.Step();
  }
  TalentIntro& Intro() { return *panel->Get<TalentIntro>(); }
};

TEST_F(TalentScreen, ShowsNineCellsInOneRow) {
  CreateTalentModel& ctm = *screen->Get<CreateTalentModel>();
  ASSERT_EQ(ctm.Content->Children().size(), 9u);
  // Nine cells of 550 make 4950, far wider than the screen, so the later ones start out of view.
  EXPECT_EQ(ctm.Content->Size().x, 9 * 550.0f);
  EXPECT_TRUE(w.h.HasText("Lv.0 苍龙·角"));
  EXPECT_TRUE(w.h.HasText("Lv.0 朱雀·鬼"));
  EXPECT_EQ(ctm.T->text, "5.00^E2") << "a new player's 500 souls";
}

TEST_F(TalentScreen, PanelOfANewTalent) {
  OpenPanel(1);
  EXPECT_EQ(panel->Parent(), w.canvas) << "panels live under Canvas, not the screen";
  TalentIntro& ti = Intro();
  EXPECT_EQ(ti.T[0]->text, "苍龙·角");
  EXPECT_EQ(ti.T[1]->text, "等级:0");
  EXPECT_EQ(ti.T[2]->text, "道具出现间隔缩短");
  EXPECT_EQ(ti.T[3]->text, "数值:0.0%");
  EXPECT_EQ(ti.T[4]->text, "升级费用:1.50^E1");
  EXPECT_EQ(ti.I[2]->sprite, w.PD().T[1].Spr);
}

TEST_F(TalentScreen, FifteenSoulsBuyALevelFourteenDoNot) {
  OpenPanel(1);
  TalentIntro& ti = Intro();

  // One soul short of the price of 15 at level 0.
  w.PD().Money.Value = "14";
  w.h.Step();
  EXPECT_FALSE(ti.B->interactable);
  EXPECT_EQ(ti.BT->text, "灵魂不足");
  EXPECT_EQ(ti.BT->color, (eng::Color{1, 0, 0, 1}));
  ti.DoUpgrade();  // even a call that bypasses the disabled button buys nothing
  EXPECT_EQ(w.PD().T[1].Level, 0);
  EXPECT_EQ(w.PD().Money.Value, "14");

  w.PD().Money.Value = "15";
  w.h.Step();
  EXPECT_TRUE(ti.B->interactable);
  EXPECT_EQ(ti.BT->text, "升级");
  EXPECT_EQ(ti.BT->color, (eng::Color{0, 1, 0, 1}));
  // Taken right before the purchase, so that earlier saves are not counted.
  const int saves = w.cloud.Count("SaveObject");
  ASSERT_TRUE(w.h.Press(ti.B->Object()));
  EXPECT_EQ(w.PD().T[1].Level, 1);
  EXPECT_EQ(w.PD().Money.Value, "0");
  EXPECT_EQ(ti.T[1]->text, "等级:1");
  // The first level adds 6.0 percent to the 0.0 shown before the purchase.
  EXPECT_EQ(ti.T[3]->text, "数值:6.0%");
  EXPECT_EQ(ti.MoneyText->text, "0.00^E0");
  w.h.Step(5);  // saves of one object go one after another
  EXPECT_EQ(w.cloud.Count("SaveObject") - saves, 2) << "the profile and the talent levels";
}

TEST_F(TalentScreen, TopLevelAndPierceTalent) {
  w.PD().T[2].Level = 20;
  // Far more than any price here, so the level cap is what disables the button; the label is the
  // same as for too little money.
  w.PD().Money.Value = "999999999999999999999999";
  OpenPanel(2);
  EXPECT_FALSE(Intro().B->interactable) << "level 20 is the top";
  EXPECT_EQ(Intro().BT->text, "灵魂不足");

  ASSERT_TRUE(w.h.Press(*w.Find(panel, "Close")));
  OpenPanel(9);
  // At level 0 the talent's value is 1, which the percentage format turns into 100.0%.
  EXPECT_EQ(Intro().T[3]->text, "数值:100.0%") << "talent 9 shows its count as a percentage";
}

TEST_F(TalentScreen, TheWheelScrollsTheListButNotThroughAnOpenPanel) {
  eng::ScrollView& list = *w.Find(screen, "View")->Get<eng::ScrollView>();
  const eng::Vec2 middle{540, 960};  // the list's centre, on a cell
  w.h.rt.ScrollWheel(middle, -80);
  w.h.Step();
  EXPECT_FLOAT_EQ(list.offset.x, -80) << "a turn toward the user shows the talents further right";

  OpenPanel(1);
  w.h.rt.ScrollWheel(middle, -80);
  w.h.Step();
  EXPECT_FLOAT_EQ(list.offset.x, -80) << "the panel covers the list";

  ASSERT_TRUE(w.h.Press(*w.Find(panel, "Close")));
  // The same turn at the same spot moves the list again once the panel is closed, so the panel was
  // what blocked it.
  w.h.rt.ScrollWheel(middle, -80);
  w.h.Step();
  EXPECT_FLOAT_EQ(list.offset.x, -160);
}

TEST_F(TalentScreen, PanelOutlivesItsScreen) {
  OpenPanel(3);
  screen->Get<CreateTalentModel>()->DoClose();
  // Gives the closed screen a few frames to go away before the panel is used.
  w.h.Step(3);
  w.PD().Money.Value = "100";
  // The upgrade works on the player's data, not on the list: 100 souls cover the price of 15 and
  // talent 3 rises to level 1.
  ASSERT_TRUE(w.h.Press(Intro().B->Object()));
  EXPECT_EQ(w.PD().T[3].Level, 1);
}

}  // namespace
