#pragma once
// Reports of an interstitial: loaded and error move the shared load state; render and video
// failures only show a toast; the rest change nothing.

#include <string>

#include "ads/InterstitialAd.h"
#include "platform/ads.h"
#include "platform/engine.h"

class InterstitialAdListener : public eng::InterstitialListener {
 public:
  explicit InterstitialAdListener(eng::Runtime& rt) : rt_(rt) {}
  void OnLoaded() override;
  void OnError(const std::string& text) override;
  void OnRenderFail() override;
  void OnVideoError() override;

 private:
  eng::Runtime& rt_;
};
