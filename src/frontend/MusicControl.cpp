/*
 * Polls the hub each frame and calls PlayMusic on the first frame, even for null, and on changes.
 */
#include "frontend/MusicControl.h"

#include "data/DataManager.h"
#include "platform/device.h"

void MusicControl::OnCreate() {
  DM = Object().GetInParents<DataManager>();
}

void MusicControl::OnFrame() {
  const eng::Sound* want = DM && DM->Gaming ? RunMusic : MenuMusic;
  if (Started && want == Playing) return;
  Started = true;
  Playing = want;
  Rt().Dev().PlayMusic(want);
}
