#pragma once
// The timed banner: after 15 s of menu time without a banner it shows one, sends its view
// event once it is on screen, and closes any banner as soon as a run is under way.

#include "ads/BannerAd.h"
#include "data/DataManager.h"
#include "platform/engine.h"

class AutoBannerAd : public eng::Component {
 public:
  DataManager* DM = nullptr;
  BannerAd* BA = nullptr;   // on the same object
  float Timer = 0;          // seconds in the menu without a banner
  bool IsThisShow = false;  // the last banner is ours and its view event is still due
  int MyRequest = 0;        // BA's request number of the banner we asked for

  void OnCreate() override;
  void OnFrame() override;

 private:
  void FindLinks();
};
