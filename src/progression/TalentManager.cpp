/*
 * Copies each talent's current effect into the shared TalentEffect fields, one field per talent
 * id. Values are recomputed from the levels on every pass, so an upgrade takes effect on the next
 * pass without a notification.
 */
#include "progression/TalentManager.h"

#include "progression/TalentFormula.h"

void TalentManager::OnCreate() {
  DM = Object().Get<DataManager>();
}

void TalentManager::OnFrame() {
  if (!DM || DM->Gaming) return;
  if (!IsIni) {
    if (!DM->DataIni || !DM->PD) return;
    TE = DM->TE.get();
    PD = DM->PD.get();
    T = &PD->T;
    TotalTalent = DM->TotalTalent;
    IsIni = true;
  }
  // Timer starts at 0, so the first pass normally happens in the frame the data becomes ready.
  Timer -= Rt().DeltaTime();
  if (Timer <= 0) {
    WriteEffects();
    Timer = 1;
  }
}

void TalentManager::WriteEffects() {
  auto value = [this](int i) {
    // A talent missing from the list writes 0, which clears its effect.
    return i < static_cast<int>(T->size()) ? TalentFormula::EffectValue((*T)[i]) : 0.0f;
  };
  for (int i = 1; i <= TotalTalent; ++i) {
    const float v = value(i);
    switch (i) {
      case 1:
        TE->ItemCooldown = v;
        break;
      case 2:
        TE->AddDamage = v;
        break;
      case 3:
        TE->AddSpeed = v;
        break;
      case 4:
        TE->StartSpeed = v;
        break;
      case 5:
        TE->BlockMultipleRate = v;
        break;
      case 6:
        TE->ScoreMultipleRate = v;
        break;
      case 7:
        TE->StartDamage = v;
        break;
      case 8:
        TE->BulletSpeed = v;
        break;
      case 9:
        // The value is level + 1, a whole number, so the cast drops nothing.
        TE->CanAttack = static_cast<int>(v);
        break;
      default:
        break;
    }
  }
}
