#pragma once
// The talent screen ("Prefabs/TalentShow"): one cell per talent in a horizontal row, the player's
// souls, and the detail panel opened from a cell.

#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class CreateTalentModel : public eng::Component {
 public:
  static constexpr float CellWidth = 550;  // one cell per 550 units of the row

  eng::GameObject* Content = nullptr;  // receives the cells; set in the template
  eng::GameObject* CanvasTrans = nullptr;
  int Total = 0;
  PlayerData* PD = nullptr;
  DataManager* DM = nullptr;
  eng::Text* T = nullptr;  // the player's souls; set in the template
  eng::Template* ModelPre = nullptr;
  eng::Template* IntroPre = nullptr;

  // Opens the detail panel of a talent under "Canvas".
  void OpenIntro(Talent& t);
  void DoClose();

  void OnCreate() override;
  void OnFrame() override;
};
