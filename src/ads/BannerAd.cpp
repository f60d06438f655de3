#include "ads/BannerAd.h"

#include "ads/AdRequest.h"
#include "ads/BannerAdListener.h"
#include "platform/settings.h"

BannerAd::SharedFlags& BannerAd::Flags() {
  return Rt().Shared<SharedFlags>();
}

void BannerAd::OnFrame() {
  SharedFlags& f = Flags();
  ForgetOrphanedRequest(Rt(), f);  // such a banner is gone from the screen
  IsShow = f.isShow;
}

void BannerAd::LoadAndShowBanner() {
  eng::Runtime& rt = Rt();
  // 1. Advertising off, or no network.
  eng::Ads* ads = AdNetworkForRequest(*this, false, "BannerAd: no advertising network; no banner");
  if (!ads) return;
  // 2. The old banner goes first.
  CloseBannerAdView();
  ++Requests;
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
