/*
 * Binds one cell to a robot and redraws its state every frame from the player data. Choosing a
 * robot only writes CurRobotId; the old and new cells both notice the change on their next frame,
 * with no call between them.
 */
#include "progression/RobotModel.h"

#include "data/DataManager.h"
#include "progression/ModelCell.h"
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
  if (RS && DM && DM->PD && Unlocked()) DM->PD->CurRobotId = RS->Id;
}

// Callers check RS, DM and PD first, as this dereferences them. An id outside the flag list counts
// as locked.
bool RobotModel::Unlocked() const {
  const PlayerData& PD = *DM->PD;
  return RS->Id > 0 && RS->Id < static_cast<int>(PD.RobotUnlock.size()) && PD.RobotUnlock[RS->Id];
}

void RobotModel::OnFrame() {
  UpdateButton();
}

void RobotModel::UpdateButton() {
  if (!RS || !DM || !DM->PD || !B) return;
  model_cell::ShowState(*B, Mark, Unlock, UnlockText, Unlocked(), RS->Id == DM->PD->CurRobotId,
                        [this](eng::Text& hint) {
                          hint.color = {1, 0, 0, 1};
                          hint.text = "未解锁\n" +
                                      std::to_string(RobotManager::UnlockLevel(RS->Id)) + "级解锁";
                        });
}
