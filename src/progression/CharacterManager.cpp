/*
 * Waits for the DataManager beside it to load, then sweeps the locked characters on a countdown.
 */
#include "progression/CharacterManager.h"

#include <algorithm>

void CharacterManager::OnCreate() {
  DM = Object().Get<DataManager>();
}

void CharacterManager::OnFrame() {
  if (!DM) return;
  if (!IsIni) {
    if (!DM->DataIni || !DM->PD) return;
    C = &DM->C;
    PD = DM->PD.get();
    TotalCharacter = DM->TotalCharacter;
    IsIni = true;
  }
  Timer -= Rt().DeltaTime();
  if (Timer <= 0) {
    // Entry 0 is skipped; with 10 slots, a TotalCharacter of 12 stops at 9.
    const int last = std::min(TotalCharacter, static_cast<int>(C->size()) - 1);
    for (int i = 1; i <= last; ++i) {
      Character& c = (*C)[i];
      if (!c.Unlock && !c.UnlockNeed.Compare(PD->AdExp)) c.Unlock = true;
    }
    Timer = 1;
  }
}
