#include "progression/RobotModel.h"

#include "data/DataManager.h"
#include "progression/RobotManager.h"

void RobotModel::OnCreate() {
  DM = Object().GetInParents<DataManager>();
  auto buttons = Object().GetAllInChildren<eng::Button>();
  if (!buttons.empty()) B = buttons[0];
  I = Object().GetAllInChildren<eng::Image>();
  if (Mark) Mark->SetActive(false);
  if (Unlock) Unlock->SetActive(false);
}

void RobotModel::Ini(RobotSpr& robot, CreateRobotModel& screen) {
  RS = &robot;
  CRM = &screen;
  UpdateText();
}

void RobotModel::UpdateText() {
  if (RS && I.size() > 1) I[1]->sprite = RS->Spr;
}

void RobotModel::ChooseThis() {
  if (!RS || !DM || !DM->PD) return;
  PlayerData& PD = *DM->PD;
  if (RS->Id > 0 && RS->Id < static_cast<int>(PD.RobotUnlock.size()) && PD.RobotUnlock[RS->Id])
    PD.CurRobotId = RS->Id;
}

void RobotModel::OnFrame() {
  UpdateButton();
}

void RobotModel::UpdateButton() {
  if (!RS || !DM || !DM->PD || !B) return;
  PlayerData& PD = *DM->PD;
  const bool unlocked =
      RS->Id > 0 && RS->Id < static_cast<int>(PD.RobotUnlock.size()) && PD.RobotUnlock[RS->Id];
  if (unlocked) {
    if (RS->Id == PD.CurRobotId) {
      B->interactable = false;
      if (Mark) Mark->SetActive(true);
    } else {
      if (Mark) Mark->SetActive(false);
      if (Unlock) Unlock->SetActive(false);
      if (UnlockText) UnlockText->text = "";
      B->interactable = true;
    }
  } else {
    B->interactable = false;
    if (UnlockText) {
      UnlockText->color = {1, 0, 0, 1};
      UnlockText->text = "未解锁\n" + std::to_string(RobotManager::UnlockLevel(RS->Id)) + "级解锁";
    }
    if (Unlock) Unlock->SetActive(true);
  }
}
