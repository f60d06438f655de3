#include "progression/TalentIntro.h"

#include "platform/format.h"
#include "progression/CreateTalentModel.h"
#include "progression/TalentFormula.h"

void TalentIntro::OnCreate() {
  DM = Object().GetInParents<DataManager>();
  auto buttons = Object().GetAllInChildren<eng::Button>();
  if (!buttons.empty()) {
    B = buttons[0];
    B->onClick = [this] { DoUpgrade(); };
    auto labels = B->Object().GetAllInChildren<eng::Text>();
    if (!labels.empty()) BT = labels[0];
  }
  T = Object().GetAllInChildren<eng::Text>();
  I = Object().GetAllInChildren<eng::Image>();
}

void TalentIntro::Ini(Talent& t, CreateTalentModel& screen) {
  MyT = &t;
  CTM = eng::Weak<CreateTalentModel>(&screen);
  UpdateText();
}

void TalentIntro::UpdateText() {
  if (!MyT) return;
  if (I.size() > 2) I[2]->sprite = MyT->Spr;
  if (T.size() > 4) {
    T[0]->text = TalentFormula::Name(*MyT);
    T[1]->text = "等级:" + std::to_string(MyT->Level);
    T[2]->text = TalentFormula::EffectName(*MyT);
    T[3]->text = "数值:" + eng::FormatFixed(TalentFormula::EffectValue(*MyT) * 100, 1) + "%";
    T[4]->text = "升级费用:" + TalentFormula::UpgradeNeed(*MyT).Show();
  }
  if (MoneyText && DM && DM->PD) MoneyText->text = DM->PD->Money.Show();
}

// Below the top level and the souls are at least the price (greater, or the same digits).
bool TalentIntro::CanUpgrade() {
  if (!MyT || !DM || !DM->PD) return false;
  const MyNumber& money = DM->PD->Money;
  return MyT->Level < TopLevel && (money.Compare(Need) || money.Value == Need.Value);
}

void TalentIntro::OnFrame() {
  if (!MyT) return;
  Need.Value = TalentFormula::UpgradeNeed(*MyT).Value;
  const bool can = CanUpgrade();
  if (B) B->interactable = can;
  if (BT) {
    BT->text = can ? "升级" : "灵魂不足";
    BT->color = can ? eng::Color{0, 1, 0, 1} : eng::Color{1, 0, 0, 1};
  }
}

void TalentIntro::DoUpgrade() {
  // The price is taken afresh, so a second press before the next frame never buys a level
  // at the previous level's price or with souls the player does not have.
  if (!MyT) return;
  Need.Value = TalentFormula::UpgradeNeed(*MyT).Value;
  if (!CanUpgrade()) return;
  MyT->Level += 1;
  DM->PD->Money.Minus(Need.Value);
  DM->PlayerDataUpload();
  DM->TalentDataUpload();
  UpdateText();
}

void TalentIntro::DoClose() {
  Rt().Destroy(Object());
}
