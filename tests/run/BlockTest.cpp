// Blocks and super blocks: damage, score, souls, the bar, the shield, the wanderer.
#include <gtest/gtest.h>

#include "RunWorld.h"
#include "run/BlockControl.h"
#include "run/BlockRules.h"
#include "run/ObstacleControl.h"
#include "run/SuperBlockControl.h"

namespace {

// Drives blocks on a started field: hits go in through ReceiveAttack, score and souls come back in
// DM->GS, and the bar and label are read from the block itself. Start has to succeed before a
// block is made, since Spawn parents each object to gc. Amounts are decimal strings, so the
// expectations compare text rather than numbers. Movement, contact and the shield's timing need
// frames, which the tests step by hand; plain damage takes effect within the call. The BlockRules
// test needs no world and calls the rule functions directly.
struct BlockWorld : RunWorld {
  GameControl* gc = nullptr;
  bool Start(bool super = false) {
    if (!WaitForData()) return false;
    DM->NewGame();
    // The mode is set between NewGame and NextField, so the field is made with it already in
    // place.
    DM->GS->SuperMode = super;
    gc = NextField();
    if (!gc) return false;
    // Without this, rows from the spawner would mix with the blocks under test.
    RemoveSpawner();
    // The touch stays down because a run left without one pauses after some seconds, which would
    // freeze the longer falls.
    Hold(540, 300);
    return true;
  }
  eng::GameObject* Spawn(const std::string& path, eng::Vec3 at) {
    eng::GameObject* o = rt().Spawn(*rt().LoadTemplate(path), &gc->Object());
    o->SetWorldPosition(at);
    return o;
  }
  // The middle cell of a five-cell row high up the field.
  BlockControl* Block(const std::string& durability) {
    eng::GameObject* row = Spawn("Prefabs/Obstacle/3", {540, 1700, 0});
    row->Get<ObstacleControl>()->Ini(durability, gc);  // base 1 × strength
    // Cells that removed themselves are skipped; the exact comparison works because the middle
    // cell shares the row's whole-number x.
    for (BlockControl* b : row->GetAllInChildren<BlockControl>())
      if (b->Object().IsAlive() && b->Object().WorldPosition().x == 540) return b;
    return nullptr;
  }
  // Of the kinds used here, 0 only falls, 1 also wanders sideways, 2 carries the shield and 3
  // falls faster.
  SuperBlockControl* Super(int n, const std::string& durability, eng::Vec3 at = {540, 1700, 0}) {
    auto* s = Spawn("Prefabs/SuperObstacle/" + std::to_string(n), at)->Get<SuperBlockControl>();
    s->Ini(durability, gc);
    return s;
  }
};

}  // namespace

TEST(BlockControl, ThreeWoundsShortenTheBarAndTheFourthHitDestroys) {
  BlockWorld w;
  ASSERT_TRUE(w.Start());
  BlockControl* b = w.Block("100");
  ASSERT_NE(b, nullptr);
  // The full bar is 190 wide: 70, 40 and 10 left of 100 give 133, 76 and 19. Placing it at half
  // its width minus 95 keeps the left end at −95, so it shortens from the right.
  const float bars[] = {133, 76, 19};
  const char* left[] = {"70", "40", "10"};
  for (int i = 0; i < 3; ++i) {
    b->ReceiveAttack("30");
    EXPECT_EQ(b->Durability.Value, left[i]);
    EXPECT_FLOAT_EQ(b->ChangeTrans->Size().x, bars[i]);
    EXPECT_FLOAT_EQ(b->ChangeTrans->AnchoredPosition().x, bars[i] * 0.5f - 95);
  }
  // Wounds raise the score only; souls are paid on destruction.
  EXPECT_EQ(w.DM->GS->Money.Value, "0");
  EXPECT_EQ(b->T->text, "10\nE0");
  // Only 10 is left, so this hit of 30 scores 10: 30 + 30 + 30 + 10 = 100.
  b->ReceiveAttack("30");
  EXPECT_EQ(w.DM->GS->Score.Value, "100");
  EXPECT_EQ(w.DM->GS->Money.Value, "1");
  EXPECT_FALSE(b->Object().IsAlive());
  EXPECT_EQ(w.gc->ScoreText->fontSize, 130) << "every hit pulses the labels";
}

TEST(BlockControl, AHitEqualToTheDurabilityDestroysAndLaterHitsPayNothing) {
  BlockWorld w;
  ASSERT_TRUE(w.Start());
  BlockControl* b = w.Block("100");
  b->ReceiveAttack("100");
  EXPECT_EQ(b->Durability.Value, "0");
  // No frame is stepped between the two hits, so the destroyed block can still be reached; the
  // totals must stay at 100 and 1.
  b->ReceiveAttack("100");  // a second projectile in the same frame
  EXPECT_EQ(w.DM->GS->Score.Value, "100");
  EXPECT_EQ(w.DM->GS->Money.Value, "1");
}

TEST(BlockControl, TheScoreFactorIsTruncatedToThreeDecimals) {
  BlockWorld w;
  ASSERT_TRUE(w.Start());
  w.DM->TE->ScoreMultipleRate = 0.625f;  // f = 1.625
  BlockControl* b = w.Block("100");
  b->ReceiveAttack("3");
  EXPECT_EQ(w.DM->GS->Score.Value, "4");  // 4.875 truncated
}

TEST(BlockControl, EachHitPaysTheFactorOfItsKindAndOfTheInputsAtThatHit) {
  BlockWorld w;
  ASSERT_TRUE(w.Start());
  BlockControl* b = w.Block("1000");
  // SuperMode is off here, yet the triple factor applies: it depends on the kind of block hit, not
  // on the mode. Both durabilities far exceed the damage dealt, so no hit is capped.
  SuperBlockControl* s = w.Super(0, "1000");
  struct Step {
    bool super;
    float rate;       // TE.ScoreMultipleRate
    float spawnRate;  // D.BlockSpawnRate, + 3.0909 to the factor at 1
    const char* damage;
    // Running total after the step. Each hit is truncated by itself before it is added: 12 + 4 =
    // 16, then 16 + 14 = 30.
    const char* score;
    float multipleRate = 0;  // D.BlockMultipleRate, + 3.75 to the factor at 1
    float ini = 0;           // D.BlockIni, + 1.0439 to the factor at 4
  } steps[] = {
      {false, 0, 0, "3", "3"},          // 1.000 x 3
      {true, 0, 0, "3", "12"},          // 3.000 x 3: the super kind keeps its own factor
      {false, 0.625f, 0, "3", "16"},    // 1.625 x 3 = 4.875
      {false, 0.625f, 1, "3", "30"},    // 4.716 x 3 = 14.148
      {true, 0.625f, 1, "3", "72"},     // 14.148 x 3 = 42.444
      {false, 0, 1, "3", "84"},         // 4.091 x 3 = 12.273
      {false, 0, 0, "3", "87"},         // back to 1.000
      {false, 0, 0, "5", "92"},         // another damage at the same factor
      {true, 0, 0, "5", "107"},         // 3.000 x 5
      {false, 0, 0, "3", "110"},        // the first damage again
      {false, 0, 0, "3", "124", 1},     // 4.750 x 3 = 14.25
      {false, 0, 0, "3", "130", 0, 4},  // 2.044 x 3 = 6.132
      {false, 0, 0, "3", "133"},        // back to 1.000
  };
  // The inputs change and later return to earlier values, with the two kinds interleaved, so a
  // factor or product kept too long from a previous hit would give a wrong total.
  for (const Step& step : steps) {
    w.DM->TE->ScoreMultipleRate = step.rate;
    w.DM->D->BlockSpawnRate = step.spawnRate;
    w.DM->D->BlockMultipleRate = step.multipleRate;
    w.DM->D->BlockIni = step.ini;
    if (step.super)
      s->ReceiveAttack(step.damage);
    else
      b->ReceiveAttack(step.damage);
    EXPECT_EQ(w.DM->GS->Score.Value, step.score)
        << (step.super ? "super" : "row") << " block, rate " << step.rate << ", spawn rate "
        << step.spawnRate << ", damage " << step.damage;
  }
}

TEST(BlockRules, ScoreFactorAndSouls) {
  TalentEffect te;
  Difficulty d;
  EXPECT_EQ(BlockRules::ScoreFactor(te, d, false), "1.000");
  EXPECT_EQ(BlockRules::ScoreFactor(te, d, true), "3.000");
  te.ScoreMultipleRate = 0.625f;
  EXPECT_EQ(BlockRules::ScoreFactor(te, d, false), "1.625");
  // The rate of 0.625 is still set, so the sum is 4.7159, which reads 4.716 with its last digit
  // rounded.
  d.BlockSpawnRate = 1;  // + 3.0909
  EXPECT_EQ(BlockRules::ScoreFactor(te, d, false), "4.716");
  // Indexed by StageTimes. The step between stages widens: 1 up to stage 2, 2 up to stage 7, then
  // 3.
  const int souls[] = {1, 2, 3, 5, 7, 9, 11, 13, 16, 19, 22};
  for (int stage = 0; stage <= 10; ++stage)
    EXPECT_EQ(BlockRules::Souls(stage), souls[stage]) << "StageTimes " << stage;
}

TEST(BlockControl, LabelShowsThreeDigitsOverTheExponent) {
  BlockWorld w;
  ASSERT_TRUE(w.Start());
  // The digits are cut, not rounded, and the exponent counts those dropped: 123456 becomes 123 and
  // E3. Up to three digits are shown whole with E0.
  struct Case {
    const char* durability;
    const char* label;
  } cases[] = {{"5", "5\nE0"}, {"1000", "100\nE1"}, {"123456", "123\nE3"}};
  for (const Case& c : cases) EXPECT_EQ(w.Block(c.durability)->T->text, c.label);
  // After each wound, also where only the exponent or only the leading digits move.
  BlockControl* b = w.Block("10000");
  // The durability runs through 9999, 999, 998 and 98. The second hit changes only the exponent
  // and the third only the digits.
  const char* steps[][2] = {
      {"1", "999\nE1"}, {"9000", "999\nE0"}, {"1", "998\nE0"}, {"900", "98\nE0"}};
  for (const auto& [damage, label] : steps) {
    b->ReceiveAttack(damage);
    EXPECT_EQ(b->T->text, label) << "after " << damage;
  }
  // A label that reads otherwise is written again by a hit that leaves its text as it was.
  b = w.Block("1234567");
  // The seven hits of 1 end at 1234560, so the right label is the same throughout. The planted
  // texts differ in a digit, the exponent, the letter, the break or the length, so a partial
  // comparison would miss one.
  for (const char* other : {"124\nE4", "123\nE5", "123\nF4", "123 E4", "123\nE", "123\nE44", ""}) {
    b->T->text = other;
    b->ReceiveAttack("1");
    EXPECT_EQ(b->T->text, "123\nE4") << "over " << other;
  }
}

TEST(BlockControl, CellsOffTheScreenRemoveThemselves) {
  BlockWorld w;
  ASSERT_TRUE(w.Start());
  // A centre at 108 or 972 puts two of the five cells off the screen, and 324 puts one off.
  struct Case {
    float x;
    int live;
  } cases[] = {{540, 5}, {108, 3}, {324, 4}, {972, 3}};
  for (const Case& c : cases) {
    // A row created at a spawn point: its cells test their place at creation.
    eng::GameObject& point = w.gc->Object().AddChild("Point");
    point.SetWorldPosition({c.x, 1900, 0});
    // The fixture's Spawn would not do: it moves an object only after creating it, when the cells
    // have already tested their place.
    eng::GameObject* row = w.rt().Spawn(*w.rt().LoadTemplate("Prefabs/Obstacle/0"), &point);
    row->Get<ObstacleControl>()->Ini("1", w.gc);
    int live = 0;
    for (BlockControl* b : row->GetAllInChildren<BlockControl>()) live += b->Object().IsAlive();
    EXPECT_EQ(live, c.live) << "row at x " << c.x;
  }
}

TEST(SuperBlockControl, TheShieldAbsorbsTheFirstHitAndAQuarterSecond) {
  BlockWorld w;
  ASSERT_TRUE(w.Start(/*super=*/true));
  SuperBlockControl* s = w.Super(2, "100");
  s->ReceiveAttack("10");
  EXPECT_EQ(s->Durability.Value, "100");
  EXPECT_EQ(w.DM->GS->Score.Value, "0");
  EXPECT_TRUE(s->Immune);
  w.h.StepSeconds(0.1f);
  // Still inside the quarter second opened by the first hit, so this one is absorbed too.
  s->ReceiveAttack("10");
  EXPECT_EQ(s->Durability.Value, "100");
  w.h.StepSeconds(0.25f);
  // Now 0.35 s after the first hit: the damage lands, and 10 × 3 gives the 30 points.
  s->ReceiveAttack("10");
  EXPECT_EQ(s->Durability.Value, "90");
  EXPECT_EQ(w.DM->GS->Score.Value, "30") << "super blocks pay triple";
}

TEST(SuperBlockControl, FallsAtItsSpeedAndTheWandererBounces) {
  BlockWorld w;
  ASSERT_TRUE(w.Start(/*super=*/true));
  SuperBlockControl* plain = w.Super(0, "1000", {300, 1800, 0});
  SuperBlockControl* fast = w.Super(3, "1000", {700, 1800, 0});
  SuperBlockControl* wander = w.Super(1, "1000", {1000, 1800, 0});
  EXPECT_FLOAT_EQ(fast->IniMoveSpeed, 725);
  w.h.StepSeconds(1.075f);
  // Expected travel is one second's worth, 500 units here and 725 for the fast block, within a
  // tolerance.
  EXPECT_NEAR(plain->Object().WorldPosition().y, 1800 - 500, 10);
  EXPECT_NEAR(fast->Object().WorldPosition().y, 1800 - 725, 15);
  EXPECT_EQ(plain->Object().WorldPosition().x, 300);
  // 1000 + 300 u/s: at the right edge after 0.27 s, then back: about 1080 − 0.73 × 300.
  EXPECT_NEAR(wander->Object().WorldPosition().x, 1080 - 220, 15);
  EXPECT_LT(wander->WanderDir.x, 0);
  // The id is taken while the block lives; after its removal the pointer must not be used, but
  // Find can still be asked.
  const eng::ObjectId id = plain->Object().Id();
  w.h.StepSeconds(4.1f);
  EXPECT_EQ(w.rt().Find(id), nullptr) << "gone after 5 s";
}

TEST(SuperBlockControl, TouchingThePlayerEndsTheRun) {
  BlockWorld w;
  ASSERT_TRUE(w.Start(/*super=*/true));
  w.h.Step(2);
  eng::GameObject* player = w.rt().Find("Player");
  // At about 500 units a second the gap of 150 closes well within the second stepped below, and
  // the large durability keeps the block whole until it touches.
  w.Super(0, "100000", player->WorldPosition() + eng::Vec3{0, 150, 0});
  w.h.StepSeconds(1);
  EXPECT_EQ(w.endOpened, 1);
}
