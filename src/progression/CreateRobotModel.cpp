#include "progression/CreateRobotModel.h"

#include "platform/format.h"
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
  const float height = static_cast<float>((Total + 2) / PerRow) * RowHeight;
  if (Content) {
    Content->SetSize({ContentWidth, height});
    // The content's top edge rests on the viewport's top edge.
    if (const eng::GameObject* view = Content->Parent())
      Content->SetAnchoredPosition({0, (view->Size().y - height) / 2});
  }
  if (Modelpre && Content) {
    for (int i = 1; i <= Total; ++i) {
      eng::GameObject* cell = Rt().Spawn(*Modelpre, Content);
      if (!cell) continue;
      const int row = (i - 1) / PerRow, col = (i - 1) % PerRow;
      cell->SetAnchoredPosition({(col - 1) * CellStride, height / 2 - (row + 0.5f) * RowHeight});
      if (auto* model = cell->Get<RobotModel>()) model->Ini(DM->RS[i], *this);
    }
  } else {
    Rt().Logger().Error("CreateRobotModel: cell template or content missing");
  }

  DM->RefreshRobot();
  const Robot& R = DM->GS->CurR;
  if (T)
    T->text = "攻击:" + R.Damage.Show() + "\n攻速:" + eng::FormatGeneral(R.AttackSpeed) +
              "\n弹道:" + std::to_string(R.PerShoot);
}

void CreateRobotModel::DoClose() {
  Rt().Destroy(Object());
}
