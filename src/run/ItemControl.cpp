/*
 * Drops a power-up and, when the player touches it, changes the run's Robot directly through the
 * field's R. OnCreate finds the field and starts the lifetime; Ini then sets kind and strength,
 * and without a TalentEffect the item neither moves nor can be caught.
 */
#include "run/ItemControl.h"

#include "platform/format.h"
#include "run/GameControl.h"
#include "run/RunEffects.h"

void ItemControl::OnCreate() {
  auto texts = Object().GetAllInChildren<eng::Text>();
  T = texts.empty() ? nullptr : texts.front();
  GC = Object().GetInParents<GameControl>();
  Dir = {0, -1, 0};
  Rt().Destroy(Object(), LiveTime);
}

void ItemControl::Ini(int _Id, TalentEffect* _TE) {
  // 1. Links.
  TE = _TE;
  Id = _Id;
  // 2. Strength of the kinds, raised by talents.
  if (TE) {
    // With AddDamage and AddSpeed both 0.2, the damage factor is 0.45 x 1.2 + 1 = 1.54 and the
    // speed gain 0.3 x 1.2 + 0.6 = 0.96.
    DamageRate = 0.45f * (TE->AddDamage + 1) + 1;
    SpeedRate = 0.3f * (TE->AddSpeed + 1) + 0.6f;
  }
  // 3. Ready; the picture of the kind when there is one.
  if (auto* image = Object().Get<eng::Image>())
    if (const eng::Sprite* s = Rt().LoadSprite("Pic/Item/" + std::to_string(Id))) image->sprite = s;
  UpdateText();
  IsIni = TE != nullptr;
}

void ItemControl::UpdateText() {
  if (!T) return;
  switch (Id) {
    case 1:
      T->text = "攻速";
      break;
    case 2:
      T->text = "攻击";
      break;
    case 3:
      T->text = "弹道";
      break;
    default:
      break;  // unknown kinds keep the label
  }
}

void ItemControl::OnFrame() {
  if (!IsIni) return;
  Object().Translate(Dir * (Rt().DeltaTime() * MoveSpeed));
}

void ItemControl::OnContact(eng::GameObject& other) {
  if (!IsIni || other.Tag() != "Player" || !GC || !GC->R) return;
  Robot& R = *GC->R;
  switch (Id) {
    case 1:
      R.AttackSpeed += SpeedRate;
      break;
    case 2:
      R.Damage.Multiple(eng::FormatFixed(DamageRate, 3));
      // Added after the multiplication, so the rate does not scale this flat 2.
      R.Damage.Add("2");
      break;
    case 3:
      R.PerShoot += 1;
      break;
    default:
      break;
  }
  if (GC->Fx) GC->Fx->PickUp(Object().WorldPosition(), T ? T->text : "");
  Rt().PlaySound("Sound/Item");
  Rt().Destroy(Object());
}
