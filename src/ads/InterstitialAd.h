#pragma once
// The interstitial placement. Load, poll CanShow, show once. The load state is shared by
// every instance (it lives in the runtime); CanShow is this instance's copy, refreshed every
// frame and cleared at once by a show.

#include <memory>

#include "platform/ads.h"
#include "platform/engine.h"

class InterstitialAd : public eng::Component {
 public:
  struct SharedFlags {
    bool isLoaded = false;     // an interstitial is loaded and not yet shown
    bool isGettingAd = false;  // a request is in flight
    float waited = 0;          // seconds it has gone unanswered (counted by its owner)
    eng::ObjectId owner;       // the object whose handle the current request belongs to
  };

  std::unique_ptr<eng::Interstitial> noVideoAd;
  bool CanShow = false;

  void LoadInterstitialAd();  // ignored in ads-off mode or while a request is in flight
  void ShowInterstitialAd();  // only when one is loaded

  SharedFlags& Flags();
  void OnFrame() override;

 private:
  void InnerShowAd(eng::Interstitial* ad, bool isFullScreen);
};
