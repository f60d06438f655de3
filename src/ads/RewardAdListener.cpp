/*
 * Records a rewarded video's callbacks as flags shared through the runtime; an error also shows a
 * toast.
 */
#include "ads/RewardAdListener.h"

#include "ads/AdToast.h"

void RewardAdListener::OnLoaded() {
  auto& f = rt_.Shared<RewardAd::SharedFlags>();
  f.isGettingAd = false;
  f.isLoaded = true;
}

void RewardAdListener::OnRewarded() {
  rt_.Shared<RewardAd::SharedFlags>().isReward = true;
}

void RewardAdListener::OnError(const std::string& text) {
  // Only the pending request ends here; isLoaded and isReward keep their values.
  rt_.Shared<RewardAd::SharedFlags>().isGettingAd = false;
  AdToast(rt_, "OnError" + text);
}
