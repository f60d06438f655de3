// The player piece and its projectiles.
#include <gtest/gtest.h>

#include <set>

#include "RunWorld.h"
#include "run/AttackControl.h"
#include "run/BlockControl.h"
#include "run/ObstacleControl.h"
#include "run/PlayerControl.h"

namespace {

// The three pointers stay null until Start has succeeded, so a test asserts Start before it
// touches them. The objects belong to the runtime, not to this struct.
struct PlayerWorld : RunWorld {
  using RunWorld::RunWorld;
  GameControl* gc = nullptr;
  PlayerControl* pc = nullptr;
  eng::GameObject* attacks = nullptr;

  // A field without a spawner, the pointer held low in the middle.
  bool Start() {
    if (!WaitForData()) return false;
    gc = StartField();
    if (!gc) return false;
    // Done before the field is stepped, so no row but those placed with Row can meet the shots.
    RemoveSpawner();
    Hold(540, 300);
    attacks = rt().Find("Attacks");
    pc = gc->Object().GetAllInChildren<PlayerControl>().front();
    return attacks && pc;
  }
  // Looks the shots up anew on each call, because stepping spawns and destroys them; a list kept
  // across a step may hold shots that are gone.
  std::vector<AttackControl*> Shots() const { return attacks->GetAllInChildren<AttackControl>(); }
  // Live blocks of a fresh row at height y, every cell of `durability`.
  std::vector<BlockControl*> Row(float y, const std::string& strength) {
    eng::GameObject* row = rt().Spawn(*rt().LoadTemplate("Prefabs/Obstacle/3"), &gc->Object());
    row->SetWorldPosition({540, y, 0});
    row->Get<ObstacleControl>()->Ini(strength, gc);
    std::vector<BlockControl*> live;
    // Collected only after Ini, so the list shows which cells are alive once the strength is set.
    for (BlockControl* b : row->GetAllInChildren<BlockControl>())
      if (b->Object().IsAlive()) live.push_back(b);
    return live;
  }
};

}  // namespace

// Shots stand 36 apart and the row is centred, so shot i of n sits at (i - (n - 1) / 2) × 36: two
// give -18 and 18, three give -36, 0 and 36.
TEST(PlayerControl, AVolleyIsARowCentredOnThePiece) {
  struct Case {
    int n;
    std::vector<float> offsets;
  } cases[] = {{1, {0}}, {2, {-18, 18}}, {3, {-36, 0, 36}}};
  for (const Case& c : cases) {
    PlayerWorld w;
    ASSERT_TRUE(w.Start());
    // Set before the field's first step, so the very first volley already has this size.
    w.DM->GS->CurR.PerShoot = c.n;
    w.h.Step(2);  // set-up, then the first volley
    auto shots = w.Shots();
    ASSERT_EQ(shots.size(), c.offsets.size()) << c.n << " per volley";
    // Fired from where the piece stood (an eighth of the screen up), before it followed the
    // finger in the same frame.
    for (size_t i = 0; i < shots.size(); ++i) {
      const eng::Vec3 s = shots[i]->Object().WorldPosition();
      EXPECT_FLOAT_EQ(s.x, 540 + c.offsets[i]);
      EXPECT_FLOAT_EQ(s.y, 240);
      EXPECT_EQ(shots[i]->Damage, "2");
    }
  }
}

TEST(PlayerControl, FiresEveryOnePointFiveOverAttackSpeedSeconds) {
  struct Case {
    float speed;
    int volleysIn3_5s;
  } cases[] = {{1.5f, 4}, {2.4f, 6}, {3.0f, 7}};
  for (const Case& c : cases) {
    PlayerWorld w;
    ASSERT_TRUE(w.Start());
    w.DM->GS->CurR.AttackSpeed = c.speed;
    w.h.Step();  // set-up
    // A shot lives 2.5 s, less than the 3.5 s watched, so the shots are gathered on every frame.
    // The generation keeps two shots apart should the second take over the first one's index.
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (int f = 0; f < 210; ++f) {  // 3.5 s
      w.h.Step();
      for (AttackControl* a : w.Shots())
        seen.insert({a->Object().Id().index, a->Object().Id().generation});
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.volleysIn3_5s) << "attack speed " << c.speed;
  }
}

// The anchored position is the finger minus the centre (540, 960), held to x from -490 to 490 and
// y from -860 to -75. The finger at (540, 500) gives (0, -460); at (1079, 960) it gives (539, 0),
// held to (490, -75).
TEST(PlayerControl, TheFingerIsFollowedInsideTheLowerScreen) {
  struct Case {
    eng::Vec2 finger;
    eng::Vec2 piece;  // anchored, from the screen centre
  } cases[] = {
      {{0, 0}, {-490, -860}},      // bottom-left corner
      {{1080, 1920}, {490, -75}},  // top-right corner
      {{540, 500}, {0, -460}},     // inside: followed exactly
      {{1079, 960}, {490, -75}},
  };
  PlayerWorld w;
  ASSERT_TRUE(w.Start());
  w.h.Step(2);
  for (const Case& c : cases) {
    w.Hold(c.finger.x, c.finger.y);
    w.h.Step();
    EXPECT_FLOAT_EQ(w.pc->Object().AnchoredPosition().x, c.piece.x);
    EXPECT_FLOAT_EQ(w.pc->Object().AnchoredPosition().y, c.piece.y);
  }
  // Released: the piece stays and keeps firing.
  w.h.Release();
  const size_t before = w.Shots().size();
  w.h.StepSeconds(1.2f);
  // 490 is where the last case left the piece.
  EXPECT_FLOAT_EQ(w.pc->Object().AnchoredPosition().x, 490);
  // No shot is old enough to expire yet, so a higher count can only come from new volleys.
  EXPECT_GT(w.Shots().size(), before);
}

// The first three digits are shown and the rest are counted: "12345" leaves two digits over, hence
// "E2".
TEST(PlayerControl, DamageLabelShowsThreeDigitsAndTheExponent) {
  PlayerWorld w;
  ASSERT_TRUE(w.Start());
  w.DM->GS->CurR.Damage.Value = "12345";
  w.h.Step(2);
  EXPECT_EQ(w.pc->T->text, "123\nE2");
}

// Contacts are handed to the shot directly and no frame is stepped, so neither movement nor the
// collision search plays a part in the result.
TEST(AttackControl, DamagesEachBlockOnceUpToMaxEnemy) {
  PlayerWorld w;
  ASSERT_TRUE(w.Start());
  auto blocks = w.Row(1500, "100");  // five cells of 100
  ASSERT_EQ(blocks.size(), 5u);
  eng::GameObject* player = w.rt().Find("Player");

  eng::GameObject* shot = w.rt().Spawn(*w.rt().LoadTemplate("Prefabs/Attack"), w.attacks);
  auto* a = shot->Get<AttackControl>();
  a->OnContact(blocks[0]->Object());  // before Ini: ignored
  EXPECT_EQ(blocks[0]->Durability.Value, "100");
  a->Ini("10", 0, 2);
  EXPECT_FLOAT_EQ(a->MoveSpeed, 750);
  a->OnContact(*player);  // not a block: uses nothing
  EXPECT_EQ(a->AttackId, 0);
  a->OnContact(blocks[0]->Object());
  a->OnContact(blocks[0]->Object());  // the same block again
  // Two contacts cost the block 10 only once, 100 to 90, and AttackId rises by one: it counts the
  // blocks damaged, not the contacts.
  EXPECT_EQ(blocks[0]->Durability.Value, "90");
  EXPECT_EQ(a->AttackId, 1);
  EXPECT_TRUE(shot->IsAlive());
  a->OnContact(blocks[1]->Object());
  EXPECT_EQ(blocks[1]->Durability.Value, "90");
  EXPECT_FALSE(shot->IsAlive()) << "MaxEnemy 2 reached";
}

TEST(AttackControl, MaxEnemyOneEndsOnTheFirstBlockAndTalentsAddSpeed) {
  PlayerWorld w;
  ASSERT_TRUE(w.Start());
  auto blocks = w.Row(1500, "100");
  eng::GameObject* shot = w.rt().Spawn(*w.rt().LoadTemplate("Prefabs/Attack"), w.attacks);
  auto* a = shot->Get<AttackControl>();
  // A talent of 0.5 adds 400 to the 750 that a shot has without one.
  a->Ini("1", 0.5f, 1);
  EXPECT_FLOAT_EQ(a->MoveSpeed, 1150);
  a->OnContact(blocks[2]->Object());
  EXPECT_FALSE(shot->IsAlive());
  EXPECT_EQ(blocks[2]->Durability.Value, "99");
}

TEST(AttackControl, AVolleyMeetingABlockItBreaksIsUsedUpOnIt) {
  // Three shots of 2 that may each damage one block reach a block of 2 in the same step: the
  // first breaks it, the other two touch the broken block, pay nothing and are used up.
  PlayerWorld w;
  ASSERT_TRUE(w.Start());
  w.DM->GS->CurR.PerShoot = 3;
  // 1.5 / 0.1 leaves 15 s between volleys.
  w.DM->GS->CurR.AttackSpeed = 0.1f;  // one volley in the test's time
  w.DM->TE->CanAttack = 1;
  // A strength of 2 equals the damage of one shot, so the first hit breaks the block. The row at
  // 900 stands behind it to catch any shot that gets through.
  auto low = w.Row(700, "2");
  auto high = w.Row(900, "100");
  ASSERT_EQ(low.size(), 5u);
  ASSERT_EQ(high.size(), 5u);
  w.h.Step(2);  // set-up, then the volley
  ASSERT_EQ(w.Shots().size(), 3u);
  w.h.StepSeconds(1);
  // An unspent shot would live 2.5 s, so an empty list after one second means that all three were
  // used up on a block.
  EXPECT_TRUE(w.Shots().empty());
  EXPECT_EQ(high[2]->Durability.Value, "100") << "no shot passes through the broken block";
  // The broken block pays its 2 once, not once for each of the three shots.
  EXPECT_EQ(w.DM->GS->Score.Value, "2");
  EXPECT_EQ(w.DM->GS->Money.Value, "1");
}

TEST(AttackControl, ASixteenthBlockIsIgnoredSafely) {
  PlayerWorld w;
  ASSERT_TRUE(w.Start());
  std::vector<BlockControl*> blocks;
  for (int r = 0; r < 4; ++r) {
    auto row = w.Row(1000 + 150 * static_cast<float>(r), "100");
    blocks.insert(blocks.end(), row.begin(), row.end());
  }
  ASSERT_EQ(blocks.size(), 20u);
  eng::GameObject* shot = w.rt().Spawn(*w.rt().LoadTemplate("Prefabs/Attack"), w.attacks);
  auto* a = shot->Get<AttackControl>();
  // MaxEnemy 100 is far above the 20 blocks, so the limit met here is the 15 blocks that a shot
  // can remember.
  a->Ini("1", 0, 100);
  for (BlockControl* b : blocks) a->OnContact(b->Object());
  EXPECT_EQ(a->AttackId, 15);
  for (size_t i = 0; i < blocks.size(); ++i)
    EXPECT_EQ(blocks[i]->Durability.Value, i < 15 ? "99" : "100") << "block " << i;
  // Running out of places does not end the shot; only reaching MaxEnemy would.
  EXPECT_TRUE(shot->IsAlive());
}

TEST(AttackControl, HangsThenFliesUpAndExpires) {
  PlayerWorld w;
  ASSERT_TRUE(w.Start());
  w.h.Step(2);
  auto shots = w.Shots();
  ASSERT_EQ(shots.size(), 1u);
  eng::GameObject& shot = shots[0]->Object();
  const float y0 = shot.WorldPosition().y;
  w.h.Step(3);  // 0.05 s: still hanging
  EXPECT_FLOAT_EQ(shot.WorldPosition().y, y0);
  w.h.StepSeconds(1);
  // At 750 a second, 600 takes 0.8 s, which leaves room for the hang at the start.
  EXPECT_GT(shot.WorldPosition().y, y0 + 600);
  // The id is kept because the reference `shot` must not be used once the object is destroyed;
  // looking up the id then gives nullptr.
  const eng::ObjectId id = shot.Id();
  w.h.StepSeconds(1.6f);
  // 0.05 + 1 + 1.6 s makes 2.65 s, just past the lifetime.
  EXPECT_EQ(w.rt().Find(id), nullptr) << "gone after its 2.5 s lifetime";
}

TEST(PlayerControl, ShowsTheChosenCharacterOrCharacterOneForAnUnknownId) {
  std::vector<std::string> pictures;
  // All nine pictures are registered, so the fallback to the first comes from the id and not from
  // a missing picture.
  for (int i = 1; i <= 9; ++i) pictures.push_back("Pic/Character/" + std::to_string(i));
  struct Case {
    int id;
    const char* shown;
  } cases[] = {{4, "Pic/Character/4"}, {42, "Pic/Character/1"}, {0, "Pic/Character/1"}};
  for (const Case& c : cases) {
    PlayerWorld w(pictures);
    ASSERT_TRUE(w.Start());
    // Chosen before the field's first step, in which the piece sets its picture.
    w.DM->PD->CurCharacterId = c.id;
    w.h.Step();
    const eng::Sprite* s = w.pc->Object().Get<eng::Image>()->sprite;
    ASSERT_NE(s, nullptr) << "character " << c.id;
    EXPECT_EQ(s->path, c.shown);
  }
}
