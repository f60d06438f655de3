/*
 * Waits for the player data, then sets the unlock flag of each robot whose level is reached. Flags
 * are never cleared here.
 */
#include "progression/RobotManager.h"

#include <algorithm>

void RobotManager::OnCreate() {
  DM = Object().Get<DataManager>();
}

void RobotManager::OnFrame() {
  if (!DM || DM->Gaming) return;
  if (!IsIni) {
    if (!DM->DataIni || !DM->PD) return;
    RS = &DM->RS;
    PD = DM->PD.get();
    TotalRobotSpr = DM->TotalRobotSpr;
    IsIni = true;
  }
  Timer -= Rt().DeltaTime();
  if (Timer <= 0) {
    // Slot 0 is skipped, so the last usable index is size − 1.
    const int last = std::min(TotalRobotSpr, static_cast<int>(PD->RobotUnlock.size()) - 1);
    for (int i = 1; i <= last; ++i)
      if (!PD->RobotUnlock[i] && PD->Level >= UnlockLevel(i)) PD->RobotUnlock[i] = true;
    Timer = 1;
  }
}
