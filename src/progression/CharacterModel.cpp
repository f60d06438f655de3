/*
 * Binds a cell's child widgets to one Character; a click only writes its Id to the player data,
 * and each cell compares that Id in OnFrame, so the mark moves without cells notifying each other.
 */
#include "progression/CharacterModel.h"

#include "data/DataManager.h"
#include "progression/ModelCell.h"

void CharacterModel::OnCreate() {
  DM = Object().GetInParents<DataManager>();
  auto buttons = Object().GetAllInChildren<eng::Button>();
  if (!buttons.empty()) {
    B = buttons[0];
    B->onClick = [this] { ChooseThis(); };
  }
  T = Object().GetAllInChildren<eng::Text>();
  I = Object().GetAllInChildren<eng::Image>();
  if (Mark) Mark->SetActive(false);
  if (Unlock) Unlock->SetActive(false);
}

void CharacterModel::Ini(Character& c, CreateCharacterModel& screen) {
  C = &c;
  CCM = &screen;
  UpdateText();
}

void CharacterModel::UpdateText() {
  if (!C) return;
  // Needs a second image; with fewer, the picture is skipped.
  if (I.size() > 1) I[1]->sprite = C->Spr;
  if (!T.empty()) T[0]->text = C->Name;
}

void CharacterModel::ChooseThis() {
  // A locked character is refused here, whatever state the button shows.
  if (C && C->Unlock && DM && DM->PD) DM->PD->CurCharacterId = C->Id;
}

void CharacterModel::OnFrame() {
  UpdateButton();
}

void CharacterModel::UpdateButton() {
  if (!C || !DM || !DM->PD || !B) return;
  model_cell::ShowState(
      *B, Mark, Unlock, UnlockText, C->Unlock, C->Id == DM->PD->CurCharacterId,
      [this](eng::Text& hint) { hint.text = "解锁所需星辉:\n" + C->UnlockNeed.Show(); });
}
