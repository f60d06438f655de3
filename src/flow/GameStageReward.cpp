#include "flow/GameStageReward.h"

#include "platform/format.h"

namespace {
constexpr eng::Color kGreen{0, 1, 0, 1};
constexpr eng::Color kWhite{1, 1, 1, 1};
}  // namespace

void GameStageReward::OnFirstFrame() {
  Ini();
}

void GameStageReward::Ini() {
  if (IsIni) return;
  IsIni = true;
  eng::Runtime& rt = Rt();
  // 1. Own image and texts.
  I = Object().Get<eng::Image>();
  T = Object().GetAllInChildren<eng::Text>();
  // 2. Roll the factor and name the reward.
  const GameStat* GS = MyGS ? MyGS->GS : nullptr;
  const char* name = "";
  switch (Id) {
    case 1: {
      const float stages = GS ? static_cast<float>(GS->StageTimes) : 0.0f;
      Value = rt.RandomFloat(1.3f, 1.5f) * (stages / 5.0f + 0.8f);
      name = "玩家伤害乘以";
      break;
    }
    case 2:
      Value = rt.RandomFloat(0.955f, 0.97f);
      name = "增强速率乘以";
      break;
    case 3:
      Value = rt.RandomFloat(0.03f, 0.1f);
      name = "仆从生命乘以";
      break;
    default:
      rt.Logger().Error("GameStageReward: a cell with unknown reward " + std::to_string(Id));
  }
  // 3. The texts.
  if (T.size() > 0) T[0]->text = name;
  if (T.size() > 1) T[1]->text = eng::FormatFixed(Value * 100, 2) + "%";
}

void GameStageReward::OnFrame() {
  if (I) I->color = (MyGS && MyGS->ChooseId == Id) ? kGreen : kWhite;
}

void GameStageReward::ChooseThis() {
  if (!MyGS) return;
  Ini();  // a click can arrive before the cell's first frame; never choose an unrolled value
  MyGS->ChooseId = Id;
  MyGS->Value = Value;
}
