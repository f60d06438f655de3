#pragma once
// One cell of the talent screen ("Prefabs/TalentModel"): the talent's picture (image 1) and
// "Lv.<level> <name>" (text 0); a click opens its detail panel.

#include <vector>

#include "data/Talent.h"
#include "platform/engine.h"
#include "platform/ui.h"

class CreateTalentModel;

class TalentModel : public eng::Component {
 public:
  CreateTalentModel* CTM = nullptr;  // the screen that made the cell (its parent's owner)
  Talent* MyT = nullptr;
  std::vector<eng::Text*> T;
  std::vector<eng::Image*> I;
  eng::Button* B = nullptr;  // the cell's own button

  void Ini(Talent& t, CreateTalentModel& screen);
  void OpenIntro();

  void OnCreate() override;
  void OnFrame() override;
};
