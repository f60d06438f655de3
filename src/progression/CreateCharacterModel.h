#pragma once
// The character screen ("Prefabs/CharacterShow"): the player's starlight and every character in
// rows of two.

#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class CreateCharacterModel : public eng::Component {
 public:
  static constexpr int PerRow = 2;
  static constexpr float RowHeight = 650;
  static constexpr float ContentWidth = 1100;

  eng::GameObject* Content = nullptr;  // receives the cells; set in the template
  int Total = 0;
  PlayerData* PD = nullptr;
  DataManager* DM = nullptr;
  eng::Template* Modelpre = nullptr;
  eng::Text* T = nullptr;  // the player's starlight; set in the template

  void DoClose();

  void OnCreate() override;
};
