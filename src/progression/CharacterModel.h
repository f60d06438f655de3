#pragma once
// One cell of the character screen ("Prefabs/CharacterModel"): name (text 0), picture (image 1),
// the marker of the chosen character, the lock cover and its hint.

#include <vector>

#include "data/Character.h"
#include "platform/engine.h"
#include "platform/ui.h"

class CreateCharacterModel;
class DataManager;

class CharacterModel : public eng::Component {
 public:
  CreateCharacterModel* CCM = nullptr;
  Character* C = nullptr;
  std::vector<eng::Text*> T;
  eng::Text* UnlockText = nullptr;  // set in the template
  std::vector<eng::Image*> I;
  eng::Button* B = nullptr;
  eng::GameObject* Mark = nullptr;    // set in the template
  eng::GameObject* Unlock = nullptr;  // set in the template

  void Ini(Character& c, CreateCharacterModel& screen);
  void ChooseThis();

  void OnCreate() override;
  void OnFrame() override;

 private:
  DataManager* DM = nullptr;
  void UpdateText();
  void UpdateButton();
};
