#include "run/AttackControl.h"

#include "run/BlockControl.h"
#include "run/GameControl.h"
#include "run/RunEffects.h"
#include "run/SuperBlockControl.h"

void AttackControl::Ini(const std::string& _Damage, float _BulletSpeed, int _CanAttack) {
  Damage = _Damage;
  MaxEnemy = _CanAttack;
  MoveSpeed = _BulletSpeed * 800 + MoveSpeed;
  IsIni = true;
}

void AttackControl::OnFirstFrame() {
  Rt().Destroy(Object(), LiveTime);
  HasAttack.fill(eng::ObjectId{});
  Dir = {0, 1, 0};
  GC = Object().GetInParents<GameControl>();
}

void AttackControl::OnFrame() {
  const float dt = Rt().DeltaTime();
  TT = dt;
  MoveTimer += dt;
  if (MoveTimer >= 0.075f) Object().Translate(Dir * (MoveSpeed * dt));
}

void AttackControl::OnContact(eng::GameObject& other) {
  // 1. Not set up yet.
  if (!IsIni) return;
  // The record is full: 15 blocks damaged; further contacts are ignored.
  if (AttackId >= static_cast<int>(HasAttack.size())) return;
  // 2. Remember the latest contact.
  HasAttack[AttackId] = other.Id();
  // 3. Only blocks take damage.
  if (other.Tag() != "Obstacle") return;
  // 4. A block is damaged at most once.
  for (int j = 0; j < AttackId; ++j)
    if (HasAttack[j] == other.Id()) return;
  // 5. Damage it.
  if (GC && GC->GS && GC->GS->SuperMode) {
    if (auto* s = other.Get<SuperBlockControl>()) {
      s->ReceiveAttack(Damage);
      if (GC->Fx) GC->Fx->Hit(other, s->MyColor);  // a flash, unless the hit broke it
    }
  } else {
    if (auto* b = other.Get<BlockControl>()) {
      b->ReceiveAttack(Damage);
      if (GC && GC->Fx) GC->Fx->Hit(other, b->MyColor);
    }
  }
  // 6. Count it and play the hit.
  AttackId += 1;
  if (GC) GC->PlayHit();
  // 7. Used up.
  if (AttackId >= MaxEnemy) Rt().Destroy(Object());
}
