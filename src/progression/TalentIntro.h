#pragma once
// The detail panel of one talent ("Prefabs/TalentIntro", under "Canvas"): name, level, effect,
// value, price and the upgrade button. Texts 0..4 are the info lines; image 2 the picture.

#include <vector>

#include "bignum/MyNumber.h"
#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class CreateTalentModel;

class TalentIntro : public eng::Component {
 public:
  static constexpr int TopLevel = 20;

  eng::Weak<CreateTalentModel> CTM;  // the talent screen; it may close before this panel
  Talent* MyT = nullptr;
  std::vector<eng::Text*> T;
  eng::Text* BT = nullptr;         // the upgrade button's label
  eng::Text* MoneyText = nullptr;  // the player's souls; set in the template
  std::vector<eng::Image*> I;
  eng::Button* B = nullptr;  // the upgrade button
  MyNumber Need;             // price of the next level

  void Ini(Talent& t, CreateTalentModel& screen);
  void DoUpgrade();
  void DoClose();

  void OnCreate() override;
  void OnFrame() override;

 private:
  DataManager* DM = nullptr;
  bool CanUpgrade();
  void UpdateText();
};
