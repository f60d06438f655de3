/*
 * Builds the screen once in OnCreate: starlight text, content layout, then cells whose Ini ties
 * each to its Character and this screen.
 */
#include "progression/CreateCharacterModel.h"

#include <algorithm>

#include "progression/CharacterModel.h"
#include "progression/ModelCell.h"

void CreateCharacterModel::OnCreate() {
  DM = Object().GetInParents<DataManager>();
  // Checked first because the starlight text below reads PD.
  if (!DM || !DM->PD) {
    Rt().Logger().Error("CreateCharacterModel: no player data; the character screen stays empty");
    return;
  }
  Total = DM->TotalCharacter;
  PD = DM->PD.get();
  if (T) T->text = "星辉:" + PD->AdExp.Show();

  Modelpre = Rt().LoadTemplate("Prefabs/CharacterModel");
  if (Content) model_cell::LayOutContent(*Content, Total, PerRow, RowHeight, ContentWidth);
  if (!Modelpre || !Content) {
    Rt().Logger().Error("CreateCharacterModel: cell template or content missing");
    return;
  }
  // Only characters the table holds get a cell.
  const int cells = std::min(Total, static_cast<int>(DM->C.size()) - 1);
  model_cell::SpawnCells(Rt(), *Modelpre, *Content, cells, PerRow, ContentWidth / PerRow, RowHeight,
                         [this](eng::GameObject& cell, int i) {
                           // Ini keeps a pointer into DM->C, so a later unlock shows in the open
                           // cell without a rebuild.
                           if (auto* model = cell.Get<CharacterModel>())
                             model->Ini(DM->C[i], *this);
                         });
}

void CreateCharacterModel::DoClose() {
  // Destroys the screen instead of hiding it; a new one reads the starlight afresh.
  Rt().Destroy(Object());
}
