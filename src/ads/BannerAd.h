#pragma once
// The banner placement: a 375 × 60 strip. Whether a banner is on screen is shared by every
// instance (it lives in the runtime); IsShow is this instance's copy, refreshed every frame.

#include <memory>

#include "platform/ads.h"
#include "platform/engine.h"

class BannerAd : public eng::Component {
 public:
  struct SharedFlags {
    bool isShow = false;  // a banner is on screen
    eng::ObjectId owner;  // the object whose handle showed it
  };

  std::unique_ptr<eng::Banner> ad;
  bool IsShow = false;
  // Banners this placement has asked for. A request replaces the banner before it, so a
  // caller can tell whether the banner on screen is still the one it asked for.
  int Requests = 0;

  void LoadAndShowBanner();  // closes the current banner first; nothing in ads-off mode
  void CloseBannerAdView();

  SharedFlags& Flags();
  void OnFrame() override;
};
