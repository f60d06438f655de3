#pragma once
// One cell of the robot screen ("Prefabs/RobotModel"): the robot's picture (image 1), the
// marker of the chosen robot, the lock cover and its hint.

#include <vector>

#include "data/RobotSpr.h"
#include "platform/engine.h"
#include "platform/ui.h"

class CreateRobotModel;
class DataManager;

class RobotModel : public eng::Component {
 public:
  CreateRobotModel* CRM = nullptr;
  RobotSpr* RS = nullptr;
  eng::Text* UnlockText = nullptr;    // set in the template
  eng::GameObject* Mark = nullptr;    // set in the template
  eng::GameObject* Unlock = nullptr;  // set in the template
  std::vector<eng::Image*> I;
  eng::Button* B = nullptr;

  void Ini(RobotSpr& robot, CreateRobotModel& screen);
  void ChooseThis();

  void OnCreate() override;
  void OnFrame() override;

 private:
  DataManager* DM = nullptr;
  void UpdateText();
  void UpdateButton();
  bool Unlocked() const;  // the player has unlocked this cell's robot
};
