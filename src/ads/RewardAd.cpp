#include "ads/RewardAd.h"

#include <string>

#include "ads/AdIni.h"
#include "ads/AdToast.h"
#include "ads/RewardAdListener.h"
#include "platform/settings.h"

RewardAd::SharedFlags& RewardAd::Flags() {
  return Rt().Shared<SharedFlags>();
}

void RewardAd::OnFrame() {
  SharedFlags& f = Flags();
  // A video whose handle died with an earlier scene can never answer nor be shown.
  if (f.owner && !Rt().Find(f.owner)) f = SharedFlags{};
  CanShow = f.isLoaded;
  CanGetReward = f.isReward;
}

void RewardAd::LoadRewardVideoAd() {
  eng::Runtime& rt = Rt();
  SharedFlags& f = Flags();
  if (f.owner && !rt.Find(f.owner)) f = SharedFlags{};
  // 1. Advertising off, or a request already in flight.
  const AdIni* ini = Object().GetInParents<AdIni>();
  if ((ini && ini->TestMode) || f.isGettingAd) return;
  eng::Ads* ads = rt.Svc().ads;
  if (!ads) {
    rt.Logger().Error("RewardAd: no advertising network; nothing to load");
    return;
  }
  // 2. In flight; neither loaded nor paid.
  f.isGettingAd = true;
  f.isLoaded = false;
  f.isReward = false;
  f.owner = Object().Id();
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
  if (!Flags().isLoaded) return;
  if (rewardVideoAd) {
    AdToast(Rt(), "ecpm=" + std::to_string(rewardVideoAd->Ecpm()));
    rewardVideoAd->Show();
  } else {
    AdToast(Rt(), "请先加载广告");
  }
}
