#pragma once
// The difficulty screen ("Prefabs/SetDifficultyShow"), opened by the menu's start button with
// every setting at 0. Texts and buttons by hierarchy index:
//   T: 1 spawn rate, 2 growth rate, 3 initial strength, 4 score bonus, 5 super mode, 6 level
//   B: 0/1 spawn rate −/+, 2/3 growth rate −/+, 4/5 initial strength −/+, 6 super mode
// The confirm and back buttons follow.

#include <string>
#include <vector>

#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class SetDifficulty : public eng::Component {
 public:
  DataManager* DM = nullptr;
  eng::GameObject* CanvasTrans = nullptr;
  eng::Template* GameFieldPre = nullptr;
  std::vector<eng::Text*> T;
  std::vector<eng::Button*> B;
  std::string ss;                  // the current level label
  eng::Color MyColor{0, 0, 0, 1};  // the current level colour
  float SM = 0;                    // the score bonus last computed

  void AddBlockSpawnRate();
  void MinusBlockSpawnRate();
  void AddBlockMultipleRate();
  void MinusBlockMultipleRate();
  void AddBlockIni();
  void MinusBlockIni();
  void ChangeSuperMode();
  void DoConfirm();
  void Back();

  void OnCreate() override;
  void OnFrame() override;

 private:
  void SetInteractable(size_t index, bool on);
};
