#pragma once
// The rewarded-video placement. Load, poll CanShow, show once, then poll CanGetReward. The
// load and reward state is shared by every instance (it lives in the runtime); CanShow and
// CanGetReward are this instance's copies, refreshed every frame.

#include <memory>

#include "platform/ads.h"
#include "platform/engine.h"

class RewardAd : public eng::Component {
 public:
  struct SharedFlags {
    bool isLoaded = false;     // a video is loaded (stays set after it is shown)
    bool isReward = false;     // the current video has paid its reward
    bool isGettingAd = false;  // a request is in flight
    float waited = 0;          // seconds it has gone unanswered (counted by its owner)
    eng::ObjectId owner;       // the object whose handle the current video belongs to
  };

  std::unique_ptr<eng::RewardVideo> rewardVideoAd;
  bool volumeOn = true;
  bool CanShow = false;
  bool CanGetReward = false;

  void LoadRewardVideoAd();  // ignored in ads-off mode or while a request is in flight
  void ShowRewardVideoAd();  // only when one is loaded

  SharedFlags& Flags();
  void OnFrame() override;
};
