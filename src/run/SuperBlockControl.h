#pragma once
// A super-mode block: a single block that falls by itself, pays triple score and may wander
// (SuperId 1), carry a one-hit shield (2) or fall faster (3).

#include <string>

#include "bignum/MyNumber.h"
#include "data/GameStat.h"
#include "platform/engine.h"
#include "platform/ui.h"

class BlockRules;
class GameControl;

class SuperBlockControl final : public eng::Component {
 public:
  int SuperId = 0;  // set in each super template
  int WanderSpeed = 300;
  GameControl* GC = nullptr;
  GameStat* GS = nullptr;
  BlockRules* Rules = nullptr;  // the runtime's shared block rules, found at creation
  MyNumber OriginalDurability;
  MyNumber Durability;
  MyNumber Temp;
  eng::Color MyColor;
  eng::Text* T = nullptr;
  bool IsIni = false;
  bool Immune = false;  // the shield has been used
  float CurLength = 0;
  float width = 0, height = 0;
  float IniMoveSpeed = 500;
  float MoveSpeed = 0;
  float MoveTimer = 0;
  float LiveTime = 5;
  float ImmuneTime = 0;
  eng::GameObject* ChangeTrans = nullptr;  // bar fill, set in the super template
  eng::Vec3 Dir{0, -1, 0};
  eng::Vec3 WanderDir{1, 0, 0};

  void Ini(const std::string& _Durability, GameControl* _GC);
  void ReceiveAttack(const std::string& Damage);
  void UpdateText();

  void OnCreate() override;
  void OnFrame() override;
  void OnContact(eng::GameObject& other) override;
};
