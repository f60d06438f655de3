#include "ads/RewardAd.h"

#include "ads/AdRequest.h"
#include "ads/RewardAdListener.h"
#include "platform/settings.h"

RewardAd::SharedFlags& RewardAd::Flags() {
  return Rt().Shared<SharedFlags>();
}

void RewardAd::OnFrame() {
  SharedFlags& f = Flags();
  ForgetOrphanedRequest(Rt(), f);  // such a video can never answer nor be shown
  if (f.isGettingAd && f.owner == Object().Id()) f.waited += Rt().RealDeltaTime();
  CanShow = f.isLoaded;
  CanGetReward = f.isReward;
}

void RewardAd::LoadRewardVideoAd() {
  eng::Runtime& rt = Rt();
  SharedFlags& f = Flags();
  ForgetOrphanedRequest(rt, f);
  ForgetStaleRequest(rt, f);
  // 1. Advertising off, a request already in flight, or no network.
  eng::Ads* ads = AdNetworkForRequest(*this, f.isGettingAd,
                                      "RewardAd: no advertising network; nothing to load");
  if (!ads) return;
  // 2. In flight; neither loaded nor paid.
  f.isGettingAd = true;
  f.isLoaded = false;
  f.isReward = false;
  f.owner = Object().Id();
  f.waited = 0;
  // 3. A new video with its listener and volume.
  rewardVideoAd = ads->CreateRewardVideo(rt.Shared<eng::Settings>().rewardVideoPlacementId);
  if (!rewardVideoAd) {
    rt.Logger().Error("RewardAd: the network made no rewarded video");
    f.isGettingAd = false;
    return;
  }
  rewardVideoAd->SetListener(std::make_shared<RewardAdListener>(rt));
  rewardVideoAd->SetVolume(volumeOn);
  rewardVideoAd->Load();
}

void RewardAd::ShowRewardVideoAd() {
  if (Flags().isLoaded) ShowWithEcpmToast(Rt(), rewardVideoAd.get());
}
