#pragma once
// A row of blocks: all cells start equally strong (base × strength); the row falls at the
// run's speed rate and is removed 6 s after its creation.

#include <string>
#include <vector>

#include "bignum/MyNumber.h"
#include "platform/engine.h"
#include "run/BlockControl.h"

class GameControl;

class ObstacleControl final : public eng::Component {
 public:
  GameControl* GC = nullptr;
  eng::Vec3 Dir{0, -1, 0};
  std::vector<eng::Weak<BlockControl>> BC;  // the cells; those removed off screen read null
  std::string OriginalDurability = "1";     // base durability, set in each row template
  MyNumber Durability;
  float LiveTime = 6;
  float IniMoveSpeed = 500;
  float MoveSpeed = 0;
  float MoveTimer = 0;
  bool IsIni = false;

  void Ini(const std::string& MultipleRate, GameControl* _GC);

  void OnCreate() override;
  void OnFrame() override;
};
