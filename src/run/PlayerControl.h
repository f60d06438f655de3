#pragma once
// The player piece: follows the finger in the lower part of the screen, shows the damage and
// fires volleys of projectiles at the weapon's rate.

#include "data/Robot.h"
#include "data/TalentEffect.h"
#include "platform/engine.h"
#include "platform/ui.h"

class GameControl;

class PlayerControl : public eng::Component {
 public:
  GameControl* GC = nullptr;
  TalentEffect* TE = nullptr;
  Robot* R = nullptr;
  eng::GameObject* CanvasTrans = nullptr;  // parent of projectiles, inside the field (template)
  eng::GameObject* RT = nullptr;           // the piece's own rectangle
  float Timer = 0;                         // countdown to the next volley
  float width = 0, height = 0;             // half the screen size
  eng::Template* AttackPre = nullptr;
  eng::Text* T = nullptr;  // the damage label
  bool IsIni = false;

  void ConductAttack();  // one volley of R->PerShoot projectiles, 36 units apart

  void OnFirstFrame() override;
  void OnFrame() override;
};
