#pragma once
// Reports of a rewarded video: loaded, rewarded and error move the shared state; the rest
// change nothing.

#include <string>

#include "ads/RewardAd.h"
#include "platform/ads.h"
#include "platform/engine.h"

class RewardAdListener : public eng::RewardVideoListener {
 public:
  explicit RewardAdListener(eng::Runtime& rt) : rt_(rt) {}
  void OnLoaded() override;
  void OnRewarded() override;
  void OnError(const std::string& text) override;

 private:
  eng::Runtime& rt_;
};
