#pragma once
// The music of a scene: the menu loop outside runs, the run loop while the hub's Gaming flag
// is up (a scene without a hub plays the menu loop). It tells the device only on a change.

#include "platform/engine.h"

class DataManager;

class MusicControl : public eng::Component {
 public:
  const eng::Sound* MenuMusic = nullptr;
  const eng::Sound* RunMusic = nullptr;

  void OnCreate() override;
  void OnFrame() override;

 private:
  DataManager* DM = nullptr;
  const eng::Sound* Playing = nullptr;
  bool Started = false;
};
