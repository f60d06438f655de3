#include "progression/CreateCharacterModel.h"

#include "progression/CharacterModel.h"

void CreateCharacterModel::OnCreate() {
  DM = Object().GetInParents<DataManager>();
  if (!DM || !DM->PD) {
    Rt().Logger().Error("CreateCharacterModel: no player data; the character screen stays empty");
    return;
  }
  Total = DM->TotalCharacter;
  PD = DM->PD.get();
  if (T) T->text = "星辉:" + PD->AdExp.Show();

  Modelpre = Rt().LoadTemplate("Prefabs/CharacterModel");
  const float height = static_cast<float>((Total + 1) / PerRow) * RowHeight;
  if (Content) {
    Content->SetSize({ContentWidth, height});
    // The content's top edge rests on the viewport's top edge.
    if (const eng::GameObject* view = Content->Parent())
      Content->SetAnchoredPosition({0, (view->Size().y - height) / 2});
  }
  if (!Modelpre || !Content) {
    Rt().Logger().Error("CreateCharacterModel: cell template or content missing");
    return;
  }
  const float cellWidth = ContentWidth / PerRow;
  for (int i = 1; i <= Total && i < static_cast<int>(DM->C.size()); ++i) {
    eng::GameObject* cell = Rt().Spawn(*Modelpre, Content);
    if (!cell) continue;
    const int row = (i - 1) / PerRow, col = (i - 1) % PerRow;
    cell->SetAnchoredPosition(
        {(col + 0.5f) * cellWidth - ContentWidth / 2, height / 2 - (row + 0.5f) * RowHeight});
    if (auto* model = cell->Get<CharacterModel>()) model->Ini(DM->C[i], *this);
  }
}

void CreateCharacterModel::DoClose() {
  Rt().Destroy(Object());
}
