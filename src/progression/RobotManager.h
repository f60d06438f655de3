#pragma once
// Unlocks robots by the player's level, once a second while no run is active. Robot i unlocks
// at level 2i − 2. Sits on the hub's object.

#include <array>

#include "data/DataManager.h"
#include "platform/engine.h"

class RobotManager : public eng::Component {
 public:
  static int UnlockLevel(int Id) { return 2 * Id - 2; }

  DataManager* DM = nullptr;
  PlayerData* PD = nullptr;
  std::array<RobotSpr, 1000>* RS = nullptr;
  int TotalRobotSpr = 0;
  float Timer = 0;
  bool IsIni = false;

  void OnCreate() override;
  void OnFrame() override;
};
