/*
 * Builds the robot screen once, on creation: the content is sized, each robot in the table gets a
 * cell bound to its entry, and the weapon's stats are written. Nothing here runs per frame,
 * because the cells refresh their own state.
 */
#include "progression/CreateRobotModel.h"

#include <algorithm>

#include "platform/format.h"
#include "progression/ModelCell.h"
#include "progression/RobotModel.h"

void CreateRobotModel::OnCreate() {
  DM = Object().GetInParents<DataManager>();
  if (!DM || !DM->PD) {
    Rt().Logger().Error("CreateRobotModel: no player data; the robot screen stays empty");
    return;
  }
  Total = DM->TotalRobotSpr;
  PD = DM->PD.get();

  Modelpre = Rt().LoadTemplate("Prefabs/RobotModel");
  if (Content) model_cell::LayOutContent(*Content, Total, PerRow, RowHeight, ContentWidth);
  if (Modelpre && Content) {
    // Only robots the table holds get a cell.
    const int cells = std::min(Total, static_cast<int>(DM->RS.size()) - 1);
    // Robot ids start at 1, so slot 0 of RS gets no cell.
    model_cell::SpawnCells(Rt(), *Modelpre, *Content, cells, PerRow, CellStride, RowHeight,
                           [this](eng::GameObject& cell, int i) {
                             if (auto* model = cell.Get<RobotModel>()) model->Ini(DM->RS[i], *this);
                           });
  } else {
    Rt().Logger().Error("CreateRobotModel: cell template or content missing");
  }

  // CurR is read after this call, and the text is not updated again while the screen is open.
  DM->RefreshRobot();
  const Robot& R = DM->GS->CurR;
  if (T)
    T->text = "攻击:" + R.Damage.Show() + "\n攻速:" + eng::FormatGeneral(R.AttackSpeed) +
              "\n弹道:" + std::to_string(R.PerShoot);
}

void CreateRobotModel::DoClose() {
  Rt().Destroy(Object());
}
