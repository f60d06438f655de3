#include "run/SuperBlockControl.h"

#include "run/BlockRules.h"
#include "run/GameControl.h"

void SuperBlockControl::OnCreate() {
  IniMoveSpeed = 500;
  LiveTime = 5;
  Rt().Destroy(Object(), LiveTime);
  Dir = {0, -1, 0};
  WanderDir = {1, 0, 0};
  BlockRules::AtCreation(*this);  // label, scratch number, screen size
  if (SuperId == 3) IniMoveSpeed = IniMoveSpeed * 1.45f;
}

void SuperBlockControl::Ini(const std::string& _Durability, GameControl* _GC) {
  BlockRules::Ini(*this, _Durability, _GC);
}

void SuperBlockControl::UpdateText() {
  BlockRules::UpdateText(*this);
}

void SuperBlockControl::ReceiveAttack(const std::string& Damage) {
  // 1. Not set up, or already destroyed in this frame.
  if (!BlockRules::TakesHits(*this)) return;
  // 2. The shield: absorbs the first hit, then ignores hits for 0.25 s.
  if (SuperId == 2) {
    if (ImmuneTime > 0) return;
    if (!Immune) {
      ImmuneTime = 0.25f;
      Immune = true;
      return;
    }
  }
  // 3. The wound or the kill, at the tripled score factor.
  BlockRules& rules = Rules ? *Rules : Rt().Shared<BlockRules>();
  const std::string& f = rules.CurrentScoreFactor(*GC->TE, *GC->D, true);
  BlockRules::ApplyHit(*this, Damage, f);
}

void SuperBlockControl::OnFrame() {
  if (!IsIni) return;
  const float dt = Rt().DeltaTime();
  // 1. Timers.
  MoveTimer += dt;
  if (ImmuneTime > 0) ImmuneTime -= dt;
  // 2. Hangs still at first.
  if (MoveTimer < 0.075f) return;
  // 3. Fall at the run's speed rate.
  MoveSpeed = IniMoveSpeed * GS->ObstacleSpeedRate;
  Object().Translate(Dir * (dt * MoveSpeed));
  // 4. The wanderer bounces between the side edges.
  if (SuperId == 1) {
    Object().Translate(WanderDir * (dt * static_cast<float>(WanderSpeed)));
    eng::Vec3 p = Object().WorldPosition();
    if (p.x >= width) {
      p.x = width;
      Object().SetWorldPosition(p);
      WanderDir = WanderDir * -1.0f;
    }
    if (p.x <= 0) {
      p.x = 0;
      Object().SetWorldPosition(p);
      WanderDir = WanderDir * -1.0f;
    }
  }
}

void SuperBlockControl::OnContact(eng::GameObject& other) {
  if (IsIni && other.Tag() == "Player") GC->EndGame();
}
