/*
 * Lays the talents out in one row and binds each cell to the player's own Talent object, so an
 * upgrade made in the detail panel acts on the same data. The souls text is rewritten every frame,
 * which makes a purchase show up here without any message from the panel.
 */
#include "progression/CreateTalentModel.h"

#include "progression/TalentIntro.h"
#include "progression/TalentModel.h"

void CreateTalentModel::OnCreate() {
  CanvasTrans = Rt().Find("Canvas");
  DM = Object().GetInParents<DataManager>();
  if (!DM || !DM->PD) {
    Rt().Logger().Error("CreateTalentModel: no player data; the talent screen stays empty");
    return;
  }
  Total = DM->TotalTalent;
  PD = DM->PD.get();
  ModelPre = Rt().LoadTemplate("Prefabs/TalentModel");
  IntroPre = Rt().LoadTemplate("Prefabs/TalentIntro");
  if (!ModelPre || !Content) {
    Rt().Logger().Error("CreateTalentModel: cell template or content missing");
    return;
  }
  // The content is a row of Total cells; its left edge rests on the viewport's left edge.
  const float width = Total * CellWidth;
  Content->SetSize({width, 0});
  if (const eng::GameObject* view = Content->Parent())
    Content->SetAnchoredPosition({(width - view->Size().x) / 2, 0});
  for (int i = 1; i <= Total && i < static_cast<int>(PD->T.size()); ++i) {
    eng::GameObject* cell = Rt().Spawn(*ModelPre, Content);
    if (!cell) continue;
    // Positions count from the content's centre. With 9 talents the width is 4950, and cell 1
    // stands at 275 − 2475 = −2200.
    cell->SetAnchoredPosition({(i - 0.5f) * CellWidth - width / 2, 0});
    if (auto* model = cell->Get<TalentModel>()) model->Ini(PD->T[i], *this);
  }
}

void CreateTalentModel::OnFrame() {
  if (T && PD) T->text = PD->Money.Show();
}

void CreateTalentModel::OpenIntro(Talent& t) {
  if (!IntroPre || !CanvasTrans) {
    Rt().Logger().Error("CreateTalentModel: the talent panel cannot be opened");
    return;
  }
  // The panel's parent is the canvas, not this screen, so the two are closed separately.
  eng::GameObject* panel = Rt().Spawn(*IntroPre, CanvasTrans);
  if (!panel) return;
  if (auto* intro = panel->Get<TalentIntro>()) intro->Ini(t, *this);
}

void CreateTalentModel::DoClose() {
  Rt().Destroy(Object());
}
