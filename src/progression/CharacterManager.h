#pragma once
// Unlocks characters once the player's starlight reaches their threshold, once a second, also
// during runs (starlight can be earned by an ad revive). Sits on the hub's object.

#include <array>

#include "data/DataManager.h"
#include "platform/engine.h"

class CharacterManager : public eng::Component {
 public:
  DataManager* DM = nullptr;
  std::array<Character, 10>* C = nullptr;
  PlayerData* PD = nullptr;
  int TotalCharacter = 0;
  float Timer = 0;
  bool IsIni = false;

  void OnCreate() override;
  void OnFrame() override;
};
