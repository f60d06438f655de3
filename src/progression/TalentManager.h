#pragma once
// Writes the talents' effects into the hub's TalentEffect once a second while no run is active.
// Sits on the hub's object.

#include <vector>

#include "data/DataManager.h"
#include "platform/engine.h"

class TalentManager : public eng::Component {
 public:
  DataManager* DM = nullptr;
  PlayerData* PD = nullptr;
  std::vector<Talent>* T = nullptr;  // the player's talents, slots 1..TotalTalent
  TalentEffect* TE = nullptr;
  int TotalTalent = 0;
  float Timer = 0;  // seconds until the next pass
  bool IsIni = false;

  void OnCreate() override;
  void OnFrame() override;

 private:
  void WriteEffects();
};
