#pragma once
// One block of a row: takes hits, pays score per point and souls per kill, bursts into debris,
// and ends the run when it touches the player. Its row moves it.

#include <string>

#include "bignum/MyNumber.h"
#include "data/GameStat.h"
#include "platform/engine.h"
#include "platform/ui.h"

class BlockRules;
class GameControl;

class BlockControl final : public eng::Component {
 public:
  GameControl* GC = nullptr;
  GameStat* GS = nullptr;
  BlockRules* Rules = nullptr;  // the runtime's shared block rules, found at creation
  MyNumber OriginalDurability;
  MyNumber Durability;
  MyNumber Temp;
  eng::Color MyColor;
  eng::Text* T = nullptr;  // durability label
  bool IsIni = false;
  float CurLength = 0;  // durability bar, 0..190
  float width = 0, height = 0;
  eng::GameObject* ChangeTrans = nullptr;  // bar fill, set in the row template

  void Ini(const std::string& _Durability, GameControl* _GC);
  void ReceiveAttack(const std::string& Damage);
  void UpdateText();

  void OnCreate() override;
  void OnContact(eng::GameObject& other) override;
};
