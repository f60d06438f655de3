#include "run/SuperBlockControl.h"

#include "platform/format.h"
#include "run/BlockRules.h"
#include "run/GameControl.h"

void SuperBlockControl::OnCreate() {
  IniMoveSpeed = 500;
  LiveTime = 5;
  Rt().Destroy(Object(), LiveTime);
  Dir = {0, -1, 0};
  WanderDir = {1, 0, 0};
  auto texts = Object().GetAllInChildren<eng::Text>();
  T = texts.empty() ? nullptr : texts.front();
  Temp = MyNumber{};
  width = static_cast<float>(Rt().ScreenWidth());
  height = static_cast<float>(Rt().ScreenHeight());
  if (SuperId == 3) IniMoveSpeed = IniMoveSpeed * 1.45f;
}

void SuperBlockControl::Ini(const std::string& _Durability, GameControl* _GC) {
  GC = _GC;
  GS = GC ? GC->GS : nullptr;
  Durability = MyNumber{};
  Durability.Value = _Durability;
  OriginalDurability = MyNumber{};
  OriginalDurability.Value = _Durability;
  MyColor = BlockRules::PickColor(Rt().RandomInt(1, 5));
  if (auto* image = Object().Get<eng::Image>()) image->color = MyColor;
  UpdateText();
  IsIni = GC != nullptr && GS != nullptr;
}

void SuperBlockControl::UpdateText() {
  Durability.Check(3);
  if (T) T->text = Durability.Main + "\nE" + std::to_string(Durability.Sub);
}

void SuperBlockControl::ReceiveAttack(const std::string& Damage) {
  // 1. Not set up, or already destroyed in this frame.
  if (!IsIni || Durability.Value == "0") return;
  // 2. The shield: absorbs the first hit, then ignores hits for 0.25 s.
  if (SuperId == 2) {
    if (ImmuneTime > 0) return;
    if (!Immune) {
      ImmuneTime = 0.25f;
      Immune = true;
      return;
    }
  }
  const std::string f = BlockRules::ScoreFactor(*GC->TE, *GC->D, true);
  if (Durability.Compare(Damage)) {
    // 3. A wound.
    Durability.Minus(Damage);
    Temp.Value = Damage;
    Temp.Multiple(f);
    GS->Score.Add(Temp.Value);
    Temp.Value = Durability.Value;
    Temp.Multiple("190");
    Temp.Devide(OriginalDurability.Value);
    CurLength = eng::ParseFloat(Temp.Value).value_or(0);
    if (ChangeTrans) {
      ChangeTrans->SetAnchoredPosition({CurLength * 0.5f - 95, 0});
      ChangeTrans->SetSize({CurLength, 130});
    }
    UpdateText();
    GC->BigScoreText();
    return;
  }
  // 4. Destroyed.
  Temp.Value = Durability.Value;
  Temp.Multiple(f);
  GS->Score.Add(Temp.Value);
  GS->Money.Add(std::to_string(BlockRules::Souls(GS->StageTimes)));
  GC->BreakBlock(Object().WorldPosition(), MyColor);
  Durability.Value = "0";
  GC->BigScoreText();
  Rt().Destroy(Object());
}

void SuperBlockControl::OnFrame() {
  if (!IsIni) return;
  const float dt = Rt().DeltaTime();
  // 1. Timers.
  MoveTimer += dt;
  if (ImmuneTime > 0) ImmuneTime -= dt;
  // 2. Hangs still at first.
  if (MoveTimer < 0.075f) return;
  // 3. Fall at the run's speed rate.
  MoveSpeed = IniMoveSpeed * GS->ObstacleSpeedRate;
  Object().Translate(Dir * (dt * MoveSpeed));
  // 4. The wanderer bounces between the side edges.
  if (SuperId == 1) {
    Object().Translate(WanderDir * (dt * static_cast<float>(WanderSpeed)));
    eng::Vec3 p = Object().WorldPosition();
    if (p.x >= width) {
      p.x = width;
      Object().SetWorldPosition(p);
      WanderDir = WanderDir * -1.0f;
    }
    if (p.x <= 0) {
      p.x = 0;
      Object().SetWorldPosition(p);
      WanderDir = WanderDir * -1.0f;
    }
  }
}

void SuperBlockControl::OnContact(eng::GameObject& other) {
  if (IsIni && other.Tag() == "Player") GC->EndGame();
}
