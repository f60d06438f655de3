#pragma once
// The stage reward screen ("Prefabs/GameStage"): shows where the run stands and offers three
// rolled rewards (cells GameStageReward with Id 1, 2, 3). Confirm applies the chosen one and
// starts the next game field; Exit ends the run on the end screen.

#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class GameStage : public eng::Component {
 public:
  DataManager* DM = nullptr;
  GameStat* GS = nullptr;
  eng::Text* Score = nullptr;              // set in the template
  eng::Text* MultipleRate = nullptr;       // set in the template
  eng::Text* Damage = nullptr;             // set in the template
  eng::Text* BlockMultipleRate = nullptr;  // set in the template
  eng::GameObject* CanvasTrans = nullptr;
  eng::Template* GameFieldPre = nullptr;
  eng::Template* GameEndPre = nullptr;
  eng::Button* ConfirmButton = nullptr;  // set in the template
  int ChooseId = 0;                      // 0 while nothing is chosen
  float Value = 0;                       // the chosen cell's rolled factor

  void Ini();        // fills the four texts
  void DoConfirm();  // applies the chosen reward, then the next game field
  void Exit();       // the end screen, no reward

  void OnCreate() override;
  void OnFrame() override;

 private:
  void ApplyReward();
  // Creates the template under "Canvas" and closes this screen.
  void HandOver(eng::Template* next, const char* what);
};
