#pragma once
// The robot screen ("Prefabs/RobotShow"): every robot in rows of three, and the weapon's stats
// (which come from the player level, not from the chosen robot).

#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class CreateRobotModel : public eng::Component {
 public:
  static constexpr int PerRow = 3;
  static constexpr float RowHeight = 350;
  static constexpr float ContentWidth = 1100;
  static constexpr float CellStride = 345;  // cells stand this far apart in a row

  eng::GameObject* Content = nullptr;  // receives the cells; set in the template
  int Total = 0;
  PlayerData* PD = nullptr;
  DataManager* DM = nullptr;
  eng::Template* Modelpre = nullptr;
  eng::Text* T = nullptr;  // the weapon's stats; set in the template

  void DoClose();

  void OnCreate() override;
};
