/*
 * Runs the player's piece. The first frame finds the links and half the screen size; later frames
 * wait until GameControl is ready, then take R and TE from it and load the projectile template.
 * From the next frame on, label, firing and finger-following run in that order, so a volley leaves
 * from where the piece stood before this frame's move.
 */
#include "run/PlayerControl.h"

#include <algorithm>

#include "run/AttackControl.h"
#include "run/GameControl.h"

void PlayerControl::OnFirstFrame() {
  eng::Runtime& rt = Rt();
  // 1. Links.
  GC = Object().GetInParents<GameControl>();
  auto texts = Object().GetAllInChildren<eng::Text>();
  T = texts.empty() ? nullptr : texts.front();
  RT = &Object();
  // 2. Half the screen.
  width = static_cast<float>(rt.ScreenWidth() / 2);
  height = static_cast<float>(rt.ScreenHeight() / 2);
  // 3. An eighth of the screen height above the bottom edge.
  RT->SetAnchoredPosition({RT->AnchoredPosition().x, -0.75f * height});
  // 4. The chosen character's picture.
  if (GC && GC->DM && GC->DM->PD) {
    if (auto* image = Object().Get<eng::Image>())
      image->sprite = GC->DM->CharacterOf(GC->DM->PD->CurCharacterId).Spr;
  }
}

void PlayerControl::OnFrame() {
  eng::Runtime& rt = Rt();
  if (!IsIni) {
    if (GC && GC->IsIni) {
      R = GC->R;
      TE = GC->TE;
      AttackPre = rt.LoadTemplate("Prefabs/Attack");
      if (AttackPre) AttackPre->SetRootSprite(R->Spr);
      IsIni = true;
    }
    return;
  }
  // 1. Damage label.
  R->Damage.Check(3);
  if (T) T->text = R->Damage.Main + "\nE" + std::to_string(R->Damage.Sub);
  // 2. Fire.
  Timer -= rt.DeltaTime();
  if (Timer <= 0) {
    ConductAttack();
    // At AttackSpeed 3 the wait is 0.5 s; Timer starts at 0, so the first volley needs no wait.
    Timer = 1.5f / R->AttackSpeed;
  }
  // 3. Follow the finger, kept inside the lower part of the screen.
  if (rt.PointerHeld()) {
    const eng::Vec2 p = rt.PointerPosition();
    // Shifts the origin to the screen's middle; on a 1080-wide screen x then ends within -490 to
    // 490.
    float x = p.x - width;
    float y = p.y - height;
    x = std::max(x, 50 - width);
    x = std::min(x, width - 50);
    y = std::max(y, 100 - height);
    y = std::min(y, -75.0f);
    RT->SetAnchoredPosition({x, y});
  }
}

void PlayerControl::ConductAttack() {
  eng::Runtime& rt = Rt();
  if (!AttackPre) return;
  const eng::Vec3 p = Object().WorldPosition();
  const int n = R->PerShoot;
  for (int i = 1; i <= n; ++i) {
    eng::GameObject* shot = rt.Spawn(*AttackPre, CanvasTrans);
    if (!shot) continue;
    // Centres the volley on the piece: for n = 3 the offsets are -36, 0 and 36.
    const float x = p.x - static_cast<float>(18 * n + 18) + static_cast<float>(36 * i);
    shot->SetWorldPosition({x, p.y, p.z});
    if (auto* a = shot->Get<AttackControl>())
      a->Ini(R->Damage.Value, TE->BulletSpeed, TE->CanAttack);
  }
}
