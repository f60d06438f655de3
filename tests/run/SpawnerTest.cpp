// Rows, their strength and growth, and the item drops.
#include <gtest/gtest.h>

#include <set>

#include "RunWorld.h"
#include "run/BlockControl.h"
#include "run/ItemControl.h"
#include "run/ObstacleControl.h"
#include "run/ObstacleSpawner.h"

namespace {

struct SpawnWorld : RunWorld {
  GameControl* gc = nullptr;
  ObstacleSpawner* sp = nullptr;
  // A field whose player piece is removed, so rows pass by; `setup` runs after NewGame.
  template <class Setup>
  bool Start(Setup setup, bool removePlayer = true) {
    if (!WaitForData()) return false;
    // NewGame comes before `setup`, so it cannot overwrite the test's values, and the field comes
    // after, because it works out its intervals and growth as it is made.
    DM->NewGame();
    setup(*DM);
    gc = NextField();
    if (!gc) return false;
    Hold(540, 300);
    if (removePlayer) rt().Destroy(*rt().Find("Player"));
    sp = gc->Object().GetAllInChildren<ObstacleSpawner>().front();
    return sp != nullptr;
  }
  bool Start() {
    return Start([](DataManager&) {});
  }
  std::vector<ObstacleControl*> Rows() const {
    return gc->Object().GetAllInChildren<ObstacleControl>();
  }
};

}  // namespace

// SuperMode quarters the interval: 2.8 becomes 0.7 and 1.9 becomes 0.475. The values are read
// before any step, so they are those the field starts with.
TEST(ObstacleSpawner, RowIntervalsFollowSpawnRateAndMode) {
  struct Case {
    float spawnRate;
    bool super;
    float cooldown;
  } cases[] = {{0, false, 2.8f}, {1, false, 1.9f}, {0, true, 0.7f}, {1, true, 0.475f}};
  for (const Case& c : cases) {
    SpawnWorld w;
    ASSERT_TRUE(w.Start([&](DataManager& dm) {
      dm.D->BlockSpawnRate = c.spawnRate;
      dm.GS->SuperMode = c.super;
    }));
    EXPECT_FLOAT_EQ(w.sp->ObstacleCooldown, c.cooldown);
    EXPECT_EQ(w.sp->TotalObstacle, c.super ? 4 : 5);
  }
  // Observed: rows at 0, 2.8 and 5.6 s.
  SpawnWorld w;
  ASSERT_TRUE(w.Start());
  // The lead of 0.1 s puts the three checks at 0.1, 2.9 and 5.7 s, each just after a row is due.
  w.h.StepSeconds(0.1f);
  EXPECT_EQ(w.Rows().size(), 1u);
  w.h.StepSeconds(2.8f);
  EXPECT_EQ(w.Rows().size(), 2u);
  w.h.StepSeconds(2.8f);
  EXPECT_EQ(w.Rows().size(), 3u);
  EXPECT_NEAR(w.DM->GS->TotalTime, 5.7f, 0.02f);
}

TEST(ObstacleSpawner, ItemIntervalsFollowTheTalent) {
  struct Case {
    float talent;
    float cooldown;
  } cases[] = {{0, 10}, {1, 8}};
  for (const Case& c : cases) {
    SpawnWorld w;
    ASSERT_TRUE(w.Start([&](DataManager& dm) { dm.TE->ItemCooldown = c.talent; }));
    EXPECT_FLOAT_EQ(w.sp->ItemCooldown, c.cooldown);
  }
}

TEST(ObstacleSpawner, AGrowthRateBelowOneClimbsHalfwayTowardOnePointZeroFive) {
  SpawnWorld w;
  // 0.35 / (6 + 1) + 0.75 = 0.8
  ASSERT_TRUE(w.Start([](DataManager& dm) { dm.TE->BlockMultipleRate = 6; }));
  EXPECT_FLOAT_EQ(w.DM->GS->BlockMultipleRate, 0.8f);
  const float rates[] = {0.925f, 0.9875f, 1.01875f};
  // The first step already raises the rate, to (0.8 + 1.05) / 2 = 0.925; later rises come 15 s
  // apart. The waits below end just before and just after the second rise, then after the third.
  w.h.Step();
  EXPECT_FLOAT_EQ(w.DM->GS->BlockMultipleRate, rates[0]);
  // Below 1 the strength only grows by one per row.
  w.h.StepSeconds(14.5f);
  EXPECT_FLOAT_EQ(w.DM->GS->BlockMultipleRate, rates[0]);
  // Rows at 0, 2.8, 5.6, 8.4, 11.2 and 14 s make six, each adding one.
  EXPECT_EQ(w.DM->GS->MultipleRate.Value, "6");
  w.h.StepSeconds(1);
  EXPECT_FLOAT_EQ(w.DM->GS->BlockMultipleRate, rates[1]);
  w.h.StepSeconds(15);
  EXPECT_FLOAT_EQ(w.DM->GS->BlockMultipleRate, rates[2]);
}

TEST(ObstacleSpawner, StrengthGrowsOneAPerRowThenMultiplies) {
  SpawnWorld w;
  ASSERT_TRUE(w.Start());
  EXPECT_FLOAT_EQ(w.DM->GS->BlockMultipleRate, 1.1f);
  w.h.Step();
  // Above 1 the rate is multiplied by 1.015 instead: 1.1 × 1.015 = 1.1165.
  EXPECT_FLOAT_EQ(w.DM->GS->BlockMultipleRate, 1.1165f);
  std::vector<std::string> strengths{w.DM->GS->MultipleRate.Value};
  // The product is cut to a whole number before one is added, so small strengths climb by one: 5 ×
  // 1.117 = 5.585 becomes 5, then 6.
  while (strengths.size() < 6) {
    w.h.Step();
    if (w.DM->GS->MultipleRate.Value != strengths.back())
      strengths.push_back(w.DM->GS->MultipleRate.Value);
  }
  EXPECT_EQ(strengths, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  // Every cell of a row holds base × strength.
  for (ObstacleControl* row : w.Rows()) {
    for (auto& weak : row->BC) {
      // A cell whose block is gone gives null and is skipped.
      if (BlockControl* b = weak.Get()) {
        EXPECT_EQ(b->OriginalDurability.Value, row->Durability.Value);
      }
    }
  }
  // At 1.117 a strength of 9 becomes 11.
  w.DM->GS->MultipleRate.Value = "9";
  // Makes a row due on the next step: 9 × 1.117 = 10.05 is cut to 10, and one is added.
  w.sp->ObstacleTimer = 0;
  w.h.Step();
  EXPECT_EQ(w.DM->GS->MultipleRate.Value, "11");
}

TEST(ObstacleSpawner, ALaterFieldContinuesStrengthAndGrowth) {
  SpawnWorld w;
  ASSERT_TRUE(w.Start([](DataManager& dm) {
    dm.D->BlockIni = 4;
    dm.D->BlockMultipleRate = 1;  // growth 1.1 + 0.2
  }));
  EXPECT_FLOAT_EQ(w.DM->GS->BlockMultipleRate, 1.3f);
  w.h.Step();  // growth 1.3195 ("1.320"), first row: 4 × 1.320 + 1
  EXPECT_EQ(w.DM->GS->MultipleRate.Value, "6");
  // A stage screen later: a new field grows the old strength once more on its first frame.
  w.DM->GS->StageTimes = 1;
  // Strength and growth live in DM->GS, not in the field, so they outlast it. The step lets the
  // old field go before the next one is made.
  w.rt().Destroy(w.gc->Object());
  w.h.Step();
  w.gc = w.NextField();
  ASSERT_NE(w.gc, nullptr);
  EXPECT_EQ(w.DM->GS->MultipleRate.Value, "6") << "no second BlockIni";
  // Making the field leaves the growth as it was; only its first frame multiplies it by 1.015
  // again.
  EXPECT_FLOAT_EQ(w.DM->GS->BlockMultipleRate, 1.3195f);
  w.h.Step();
  EXPECT_FLOAT_EQ(w.DM->GS->BlockMultipleRate, 1.3195f * 1.015f);
  EXPECT_EQ(w.DM->GS->MultipleRate.Value, "9");  // 6 × 1.339 = 8.03 → 8, + 1
}

TEST(ObstacleSpawner, TheWeaponDecidesTheItemMix) {
  struct Case {
    int perShoot;
    float speed;
    std::set<int> allowed;
  } cases[] = {
      {1, 1.5f, {1, 2, 3}},
      {6, 1.5f, {1, 2}},  // no more projectile lines
      {5, 8, {2, 3}},     // no more attack speed
      {6, 8, {2}},        // damage only
  };
  for (const Case& c : cases) {
    SpawnWorld w;
    ASSERT_TRUE(w.Start());
    w.DM->GS->CurR.PerShoot = c.perShoot;
    w.DM->GS->CurR.AttackSpeed = c.speed;
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) {
      // A timer at 0 makes an item due on each step, without the usual wait of seconds.
      w.sp->ItemTimer = 0;
      w.h.Step();
      for (ItemControl* item : w.sp->Object().GetAllInChildren<ItemControl>()) {
        seen.insert(item->Id);
        // Removed at once, so each pass sees only the item it has just caused.
        w.rt().Destroy(item->Object());
      }
    }
    // Comparing whole sets checks both sides: no barred kind fell, and each allowed kind fell at
    // least once in the 60 draws.
    EXPECT_EQ(seen, c.allowed) << c.perShoot << " lines, speed " << c.speed;
  }
}
