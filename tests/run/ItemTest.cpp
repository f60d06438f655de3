// Items: what each kind does to the run's weapon, and what they ignore.
#include <gtest/gtest.h>

#include "RunWorld.h"
#include "run/ItemControl.h"
#include "run/ObstacleControl.h"

namespace {

// Places items on a started field and checks what they do to DM->GS->CurR, the weapon shared by
// the whole run. Start has to succeed before Item, which needs gc as parent and the talents for
// Ini. Contacts are either passed straight to OnContact or arise as the item falls through stepped
// frames.
struct ItemWorld : RunWorld {
  GameControl* gc = nullptr;
  bool Start() {
    if (!WaitForData()) return false;
    gc = StartField();
    if (!gc) return false;
    RemoveSpawner();
    Hold(540, 300);
    return true;
  }
  ItemControl* Item(int id, eng::Vec3 at) {
    eng::GameObject* o = rt().Spawn(*rt().LoadTemplate("Prefabs/Item"), &gc->Object());
    o->SetWorldPosition(at);
    auto* item = o->Get<ItemControl>();
    item->Ini(id, DM->TE.get());
    return item;
  }
};

}  // namespace

TEST(ItemControl, EachKindImprovesTheWeapon) {
  // The product is truncated before 2 is added, so even damage 1 grows: 1 × 1.450 gives 1, then 3.
  struct Case {
    int id;
    const char* damage;
    float speed;
    int perShoot;
    const char* damageAfter;
    float speedAfter;
    int perShootAfter;
    const char* label;
  } cases[] = {
      {2, "10", 1.5f, 1, "16", 1.5f, 1, "攻击"},  // 10 × 1.450 = 14.5 → 14, + 2
      {2, "1", 1.5f, 1, "3", 1.5f, 1, "攻击"},
      {1, "2", 1.5f, 1, "2", 2.4f, 1, "攻速"},
      {3, "2", 1.5f, 3, "2", 1.5f, 4, "弹道"},
  };
  for (const Case& c : cases) {
    ItemWorld w;
    ASSERT_TRUE(w.Start());
    Robot& r = w.DM->GS->CurR;
    r.Damage.Value = c.damage;
    r.AttackSpeed = c.speed;
    r.PerShoot = c.perShoot;
    ItemControl* item = w.Item(c.id, {100, 1500, 0});
    EXPECT_EQ(item->T->text, c.label);
    // The item is far from the player, so the contact is handed over directly and no frame is
    // needed.
    item->OnContact(*w.rt().Find("Player"));
    EXPECT_EQ(r.Damage.Value, c.damageAfter) << "kind " << c.id;
    EXPECT_FLOAT_EQ(r.AttackSpeed, c.speedAfter) << "kind " << c.id;
    EXPECT_EQ(r.PerShoot, c.perShootAfter) << "kind " << c.id;
    EXPECT_FALSE(item->Object().IsAlive());
  }
}

TEST(ItemControl, TalentsMakeItemsStronger) {
  ItemWorld w;
  ASSERT_TRUE(w.Start());
  // Talents are set before the item is made because Ini works out its rates from them.
  w.DM->TE->AddDamage = 1;
  w.DM->TE->AddSpeed = 1;
  ItemControl* item = w.Item(1, {100, 1500, 0});
  EXPECT_FLOAT_EQ(item->DamageRate, 1.9f);
  EXPECT_FLOAT_EQ(item->SpeedRate, 1.2f);
}

TEST(ItemControl, FallsOntoThePlayerAndIgnoresEverythingElse) {
  ItemWorld w;
  ASSERT_TRUE(w.Start());
  w.h.Step(2);
  eng::GameObject* player = w.rt().Find("Player");
  Robot& r = w.DM->GS->CurR;
  // A block and a projectile touching the item change nothing.
  eng::GameObject* row = w.rt().Spawn(*w.rt().LoadTemplate("Prefabs/Obstacle/0"), &w.gc->Object());
  row->SetWorldPosition({540, 1900, 0});
  row->Get<ObstacleControl>()->Ini("5", w.gc);
  // Falling 400 units at 450 a second takes about 0.89 s, within the second stepped below.
  ItemControl* item = w.Item(3, player->WorldPosition() + eng::Vec3{0, 400, 0});
  item->OnContact(*row->Children().front());
  EXPECT_TRUE(item->Object().IsAlive());
  EXPECT_EQ(r.PerShoot, 1);
  // It falls 450 u/s and is caught by the piece.
  const eng::ObjectId id = item->Object().Id();
  w.h.StepSeconds(1);
  EXPECT_EQ(w.rt().Find(id), nullptr);
  EXPECT_EQ(r.PerShoot, 2);
}

TEST(ItemControl, AnUncaughtItemVanishesAfterItsLifetime) {
  ItemWorld w;
  ASSERT_TRUE(w.Start());
  // At x 100 it falls clear of the player held at 540, so only its lifetime can remove it, between
  // 3.9 and 4.1 s.
  ItemControl* item = w.Item(2, {100, 1900, 0});
  const eng::ObjectId id = item->Object().Id();
  w.h.StepSeconds(3.9f);
  ASSERT_NE(w.rt().Find(id), nullptr);
  EXPECT_NEAR(item->Object().WorldPosition().y, 1900 - 450 * 3.9f, 10);
  w.h.StepSeconds(0.2f);
  EXPECT_EQ(w.rt().Find(id), nullptr);
}
