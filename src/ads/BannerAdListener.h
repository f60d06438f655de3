#pragma once
// Reports of a banner: exposed and closed switch the shared on-screen flag; the rest change
// nothing.

#include "ads/BannerAd.h"
#include "platform/ads.h"
#include "platform/engine.h"

class BannerAdListener : public eng::BannerListener {
 public:
  explicit BannerAdListener(eng::Runtime& rt) : rt_(rt) {}
  void OnExposed() override;
  void OnClosed() override;

 private:
  eng::Runtime& rt_;
};
