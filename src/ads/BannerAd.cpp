#include "ads/BannerAd.h"

#include "ads/AdIni.h"
#include "ads/BannerAdListener.h"
#include "platform/settings.h"

BannerAd::SharedFlags& BannerAd::Flags() {
  return Rt().Shared<SharedFlags>();
}

void BannerAd::OnFrame() {
  SharedFlags& f = Flags();
  // A banner whose handle died with an earlier scene is gone from the screen.
  if (f.owner && !Rt().Find(f.owner)) f = SharedFlags{};
  IsShow = f.isShow;
}

void BannerAd::LoadAndShowBanner() {
  eng::Runtime& rt = Rt();
  // 1. Advertising off.
  const AdIni* ini = Object().GetInParents<AdIni>();
  if (ini && ini->TestMode) return;
  eng::Ads* ads = rt.Svc().ads;
  if (!ads) {
    rt.Logger().Error("BannerAd: no advertising network; no banner");
    return;
  }
  // 2. The old banner goes first.
  CloseBannerAdView();
  // 3-6. A new banner with its listener, placed and shown.
  ad = ads->CreateBanner(rt.Shared<eng::Settings>().bannerPlacementId, 375, 60);
  if (!ad) {
    rt.Logger().Error("BannerAd: the network made no banner");
    return;
  }
  Flags().owner = Object().Id();
  ad->SetListener(std::make_shared<BannerAdListener>(rt));
  ads->PlaceBannerView(*ad);
  ad->LoadAndShow();
}

void BannerAd::CloseBannerAdView() {
  if (ad) ad->Close();
  Flags().isShow = false;
}
