#pragma once
// A power-up falling from the top: caught by the player piece it improves the run's weapon
// (1 attack speed, 2 damage, 3 one more projectile line).

#include "data/TalentEffect.h"
#include "platform/engine.h"
#include "platform/ui.h"

class GameControl;

class ItemControl : public eng::Component {
 public:
  eng::Vec3 Dir{0, -1, 0};
  GameControl* GC = nullptr;
  TalentEffect* TE = nullptr;
  float DamageRate = 0.45f;
  float SpeedRate = 0.3f;
  eng::Text* T = nullptr;
  int Id = 0;
  bool IsIni = false;
  float LiveTime = 1;
  float MoveSpeed = 600;

  void Ini(int _Id, TalentEffect* _TE);
  void UpdateText();

  void OnCreate() override;
  void OnFrame() override;
  void OnContact(eng::GameObject& other) override;
};
