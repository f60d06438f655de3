#pragma once
// One reward cell of the stage screen: rolls its factor when it starts, names the reward in
// its first text and shows the factor as a percentage in its second; green while chosen.
//   Id 1: the weapon's damage × [1.3, 1.5] × (StageTimes / 5 + 0.8)
//   Id 2: the rows' growth factor × [0.955, 0.97]
//   Id 3: the next rows' strength × [0.03, 0.1]

#include <vector>

#include "flow/GameStage.h"
#include "platform/engine.h"
#include "platform/ui.h"

class GameStageReward : public eng::Component {
 public:
  GameStage* MyGS = nullptr;  // set in the template
  int Id = 0;                 // set in the template
  float Value = 0;
  eng::Image* I = nullptr;
  std::vector<eng::Text*> T;  // 0 names the reward, 1 shows its value

  void ChooseThis();  // button action

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Ini();  // the roll; once per cell
  bool IsIni = false;
};
