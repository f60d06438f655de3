#include "run/BlockControl.h"

#include "run/BlockRules.h"
#include "run/GameControl.h"

void BlockControl::OnCreate() {
  BlockRules::AtCreation(*this);  // label, scratch number, screen size
  // Row templates may be wider than the screen: cells outside it never take part.
  const float x = Object().WorldPosition().x;
  if (x < 0 || x > width) Rt().Destroy(Object());
}

void BlockControl::Ini(const std::string& _Durability, GameControl* _GC) {
  BlockRules::Ini(*this, _Durability, _GC);
}

void BlockControl::UpdateText() {
  BlockRules::UpdateText(*this);
}

void BlockControl::ReceiveAttack(const std::string& Damage) {
  // 1. Not set up, or already destroyed in this frame.
  if (!BlockRules::TakesHits(*this)) return;
  // 2. The wound or the kill, at the row block's score factor.
  BlockRules& rules = Rules ? *Rules : Rt().Shared<BlockRules>();
  const std::string& f = rules.CurrentScoreFactor(*GC->TE, *GC->D, false);
  BlockRules::ApplyHit(*this, Damage, f);
}

void BlockControl::OnContact(eng::GameObject& other) {
  if (IsIni && other.Tag() == "Player") GC->EndGame();
}
