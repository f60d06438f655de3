// The run's effects: what appears on a hit, a kill and a pick-up and that it vanishes, that the
// goal and death moments play over the next screen without holding it up, that nothing of it
// reaches the rules, that the setting hides it all, and the HUD band over the row spawn line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "RunWorld.h"
#include "platform/contacts.h"
#include "platform/settings.h"
#include "run/AttackControl.h"
#include "run/BlockControl.h"
#include "run/BlockPieceControl.h"
#include "run/ItemControl.h"
#include "run/ObstacleControl.h"
#include "run/RunEffects.h"
#include "run/ScreenFx.h"

namespace {

struct FxWorld : RunWorld {
  GameControl* gc = nullptr;
  RunEffects* fx = nullptr;
  bool Start(bool effects = true) {
    rt().Shared<eng::Settings>().effectsEnabled = effects;
    if (!WaitForData()) return false;
    gc = StartField();
    if (!gc) return false;
    fx = gc->Fx;
    RemoveSpawner();
    Hold(540, 300);
    h.Step();
    return fx != nullptr;
  }
  eng::GameObject* Spawn(const std::string& path, eng::Vec3 at) {
    eng::GameObject* o = rt().Spawn(*rt().LoadTemplate(path), &gc->Object());
    o->SetWorldPosition(at);
    return o;
  }
  BlockControl* Block(const std::string& durability) {
    eng::GameObject* row = Spawn("Prefabs/Obstacle/3", {540, 1200, 0});
    row->Get<ObstacleControl>()->Ini(durability, gc);
    for (BlockControl* b : row->GetAllInChildren<BlockControl>())
      if (b->Object().IsAlive() && b->Object().WorldPosition().x == 540) return b;
    return nullptr;
  }
  // A projectile of `damage` fired right under block b.
  void Shoot(const BlockControl& b, const std::string& damage) {
    const eng::Vec3 p = b.Object().WorldPosition();
    eng::GameObject* shot = rt().Spawn(*rt().LoadTemplate("Prefabs/Attack"), &gc->Object());
    shot->SetWorldPosition({p.x, p.y - 100, 0});
    shot->Get<AttackControl>()->Ini(damage, 0, 10);
  }
  // The effect objects showing now, and every effect object, with the texts they show.
  std::vector<eng::GameObject*> Shown() const {
    std::vector<eng::GameObject*> out;
    for (eng::GameObject* o : fx->Object().Children())
      if (o->IsAlive() && o->Active()) out.push_back(o);
    return out;
  }
  bool Shows(const std::string& text) const {
    for (eng::GameObject* o : Shown())
      if (auto* t = o->Get<eng::Text>(); t && t->text == text) return true;
    return false;
  }
};

}  // namespace

TEST(RunEffects, AHitFlashesTheBlockAndGivesItsColourBack) {
  FxWorld w;
  ASSERT_TRUE(w.Start());
  BlockControl* b = w.Block("100");
  ASSERT_NE(b, nullptr);
  const eng::Color own = b->MyColor;
  w.Shoot(*b, "30");
  for (int i = 0; i < 30 && b->Durability.Value == "100"; ++i) w.h.Step();
  ASSERT_EQ(b->Durability.Value, "70");
  EXPECT_EQ(w.fx->Flashing(), 1);
  EXPECT_NE(b->Object().Get<eng::Image>()->color, own) << "the picture lights up";
  EXPECT_EQ(b->MyColor, own) << "the colour the rules read stays";
  EXPECT_EQ(b->T->text, "70\nE0");
  w.h.StepSeconds(RunEffects::kFlashSeconds + 0.05f);
  EXPECT_EQ(w.fx->Flashing(), 0);
  EXPECT_EQ(b->Object().Get<eng::Image>()->color, own);
}

TEST(RunEffects, AKillBurstsWithRisingSoulsAndEverythingVanishes) {
  FxWorld w;
  ASSERT_TRUE(w.Start());
  w.DM->GS->StageTimes = 3;  // a kill pays 5 souls
  BlockControl* b = w.Block("10");
  b->ReceiveAttack("10");
  ASSERT_FALSE(b->Object().IsAlive());
  EXPECT_EQ(w.DM->GS->Money.Value, "5");
  EXPECT_TRUE(w.Shows("+5"));
  EXPECT_GE(w.Shown().size(), 3u) << "a ring, sparks and the souls";
  for (eng::GameObject* o : w.Shown()) {
    EXPECT_EQ(o->Tag(), "");
    EXPECT_EQ(o->Get<eng::Collider>(), nullptr);
  }
  // The debris swells, then shrinks and fades.
  auto pieces = w.gc->PieceTrans->GetAllInChildren<BlockPieceControl>();
  ASSERT_EQ(pieces.size(), 28u);
  const eng::Vec2 size = pieces[0]->Object().Size();
  w.h.StepSeconds(0.2f);
  EXPECT_LT(pieces[0]->Object().Size().x, size.x);
  EXPECT_LT(pieces[0]->Object().Get<eng::Image>()->color.a, 1);
  w.h.StepSeconds(1);
  EXPECT_EQ(w.fx->Showing(), 0);
  EXPECT_TRUE(w.Shown().empty());
}

TEST(RunEffects, ACaughtItemNamesItselfAndThePauseFreezesIt) {
  FxWorld w;
  ASSERT_TRUE(w.Start());
  eng::GameObject* player = w.rt().Find("Player");
  eng::GameObject* o = w.Spawn("Prefabs/Item", player->WorldPosition());
  o->Get<ItemControl>()->Ini(1, w.DM->TE.get());
  const eng::ObjectId item = o->Id();  // the item is freed once caught
  for (int i = 0; i < 5 && w.rt().Find(item); ++i) w.h.Step();
  ASSERT_EQ(w.rt().Find(item), nullptr) << "caught";
  EXPECT_TRUE(w.Shows("攻速"));
  // No touch: time stands still, and so do the effects.
  w.h.Release();
  w.rt().SetTimeScale(0);
  const int showing = w.fx->Showing();
  w.h.StepSeconds(2);
  EXPECT_EQ(w.fx->Showing(), showing);
  EXPECT_TRUE(w.Shows("攻速"));
  w.Hold(540, 300);
  w.h.StepSeconds(1.2f);
  EXPECT_EQ(w.fx->Showing(), 0);
}

TEST(RunEffects, WithEffectsOffTheSameObjectsAreMadeAndNoneIsShown) {
  // Both settings make the same objects at the same moments (object ids decide the order of a
  // frame's contacts); off, none of them shows and no block changes colour.
  size_t made[2] = {0, 0};
  for (bool on : {true, false}) {
    FxWorld w;
    ASSERT_TRUE(w.Start(on));
    BlockControl* hit = w.Block("100");
    const eng::Color own = hit->MyColor;
    w.Shoot(*hit, "30");
    for (int i = 0; i < 30 && hit->Durability.Value == "100"; ++i) w.h.Step();
    ASSERT_EQ(hit->Durability.Value, "70");
    EXPECT_EQ(hit->Object().Get<eng::Image>()->color == own, !on);
    hit->ReceiveAttack("70");
    made[on ? 0 : 1] = w.fx->Object().Children().size();
    EXPECT_EQ(w.Shown().empty(), !on);
    EXPECT_EQ(w.Shows("+1"), on);
  }
  EXPECT_GT(made[0], 0u);
  EXPECT_EQ(made[0], made[1]);
}

TEST(RunEffects, TheGoalAndTheDeathPlayOverTheNextScreenAtOnce) {
  for (bool goal : {true, false}) {
    FxWorld w;
    ASSERT_TRUE(w.Start());
    if (goal) {
      w.h.StepSeconds(0.3f);
      w.DM->GS->Score.Value = "100";
      w.h.Step();
    } else {
      w.gc->EndGame();
    }
    // The next screen opened in that very frame; the moment plays on top of it.
    EXPECT_EQ(goal ? w.stageOpened : w.endOpened, 1);
    eng::GameObject* moment = w.canvas->Children().back();
    ASSERT_EQ(moment->Name(), goal ? "GoalFx" : "DeathFx");
    EXPECT_TRUE(moment->Active());
    for (eng::Image* image : moment->GetAllInChildren<eng::Image>())
      EXPECT_FALSE(image->raycastTarget) << "clicks reach the screen below";
    w.h.Step();
    if (!goal) {
      const eng::Vec2 shake = w.rt().Shared<eng::ViewShake>().At(w.rt().FrameCount());
      EXPECT_GT(std::abs(shake.x) + std::abs(shake.y), 0) << "the death shakes the view";
    }
    w.h.StepSeconds(ScreenFx::kGoalSeconds + 0.1f);
    EXPECT_EQ(w.rt().Find(goal ? "GoalFx" : "DeathFx"), nullptr);
    const eng::Vec2 still = w.rt().Shared<eng::ViewShake>().At(w.rt().FrameCount());
    EXPECT_EQ(still.x, 0);
    EXPECT_EQ(still.y, 0);
  }
}

TEST(RunEffects, AProjectileLooksLargerButHitsWithItsOldRectangle) {
  FxWorld w;
  ASSERT_TRUE(w.Start());
  eng::GameObject* shot = w.Spawn("Prefabs/Attack", {540, 600, 0});
  const eng::Vec2 size = shot->Size();
  const eng::Vec2 scale = shot->Get<eng::Collider>()->scale;
  EXPECT_GT(size.x, 40);
  EXPECT_FLOAT_EQ(size.x * scale.x, 32);
  EXPECT_FLOAT_EQ(size.y * scale.y, 60);
  for (eng::GameObject* c : shot->Children()) {
    EXPECT_EQ(c->Get<eng::Collider>(), nullptr);
    EXPECT_EQ(c->Tag(), "");
  }
}

TEST(GameField, TheHudBandCoversTheRowSpawnLineAndSitsUnderTheHudLabels) {
  RunWorld w;
  ASSERT_TRUE(w.WaitForData());
  GameControl* gc = w.StartField();
  ASSERT_NE(gc, nullptr);
  w.Hold(540, 300);
  w.h.Step();  // the spawner's first row, at the top edge
  eng::GameObject& field = gc->Object();
  auto rows = field.GetAllInChildren<ObstacleControl>();
  ASSERT_EQ(rows.size(), 1u);
  eng::GameObject& row = rows[0]->Object();
  eng::GameObject* band = field.FindChild("HudBand");
  ASSERT_NE(band, nullptr);
  const float top = static_cast<float>(w.rt().ScreenHeight());
  const float bandTop = band->WorldPosition().y + band->Size().y / 2;
  const float bandBottom = band->WorldPosition().y - band->Size().y / 2;
  EXPECT_GE(bandTop, top);
  EXPECT_EQ(band->Get<eng::Image>()->color.a, 1) << "solid: nothing shows through";
  // The new row lies wholly under the band.
  EXPECT_EQ(row.WorldPosition().y, top);
  EXPECT_GE(row.WorldPosition().y - row.Size().y / 2, bandBottom);
  // The score, the goal bar and the souls lie inside the band.
  for (const char* name : {"Score", "GoalBar", "Money", "SoulIcon"}) {
    eng::GameObject* o = field.FindChild(name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_GE(o->WorldPosition().y - o->Size().y / 2, bandBottom) << name;
    EXPECT_LE(o->WorldPosition().y + o->Size().y / 2, bandTop) << name;
  }
  // Drawing order is hierarchy order: the rows with their labels, then the band, then the HUD.
  std::vector<const eng::GameObject*> order;
  for (eng::Component* c : field.GetAllInChildren<eng::Component>())
    if (order.empty() || order.back() != &c->Object()) order.push_back(&c->Object());
  auto at = [&](const eng::GameObject* o) {
    return std::find(order.begin(), order.end(), o) - order.begin();
  };
  EXPECT_LT(at(&row.GetAllInChildren<eng::Text>().back()->Object()), at(band));
  EXPECT_LT(at(gc->Fx ? &gc->Fx->Object() : nullptr), at(band)) << "effects stay under the HUD";
  EXPECT_LT(at(band), at(field.FindChild("Score")));
  EXPECT_LT(at(band), at(field.FindChild("Money")));
}
