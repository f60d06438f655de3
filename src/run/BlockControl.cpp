#include "run/BlockControl.h"

#include "platform/format.h"
#include "run/BlockRules.h"
#include "run/GameControl.h"

void BlockControl::OnCreate() {
  auto texts = Object().GetAllInChildren<eng::Text>();
  T = texts.empty() ? nullptr : texts.front();
  Temp = MyNumber{};
  width = static_cast<float>(Rt().ScreenWidth());
  height = static_cast<float>(Rt().ScreenHeight());
  // Row templates may be wider than the screen: cells outside it never take part.
  const float x = Object().WorldPosition().x;
  if (x < 0 || x > width) Rt().Destroy(Object());
}

void BlockControl::Ini(const std::string& _Durability, GameControl* _GC) {
  // 1. Links.
  GC = _GC;
  GS = GC ? GC->GS : nullptr;
  // 2. Durability.
  Durability = MyNumber{};
  Durability.Value = _Durability;
  OriginalDurability = MyNumber{};
  OriginalDurability.Value = _Durability;
  // 3. Colour.
  MyColor = BlockRules::PickColor(Rt().RandomInt(1, 5));
  if (auto* image = Object().Get<eng::Image>()) image->color = MyColor;
  // 4. Ready.
  UpdateText();
  IsIni = GC != nullptr && GS != nullptr;
}

void BlockControl::UpdateText() {
  Durability.Check(3);
  if (T) T->text = Durability.Main + "\nE" + std::to_string(Durability.Sub);
}

void BlockControl::ReceiveAttack(const std::string& Damage) {
  // 1. Not set up, or already destroyed in this frame.
  if (!IsIni || Durability.Value == "0") return;
  const std::string f = BlockRules::ScoreFactor(*GC->TE, *GC->D, false);
  if (Durability.Compare(Damage)) {
    // 3. A wound: score for the damage, a shorter bar.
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
  // 4. The hit destroys the block: score for the rest, souls, debris.
  Temp.Value = Durability.Value;
  Temp.Multiple(f);
  GS->Score.Add(Temp.Value);
  GS->Money.Add(std::to_string(BlockRules::Souls(GS->StageTimes)));
  GC->BreakBlock(Object().WorldPosition(), MyColor);
  Durability.Value = "0";
  GC->BigScoreText();
  Rt().Destroy(Object());
}

void BlockControl::OnContact(eng::GameObject& other) {
  if (IsIni && other.Tag() == "Player") GC->EndGame();
}
