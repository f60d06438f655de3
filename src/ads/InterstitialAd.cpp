#include "ads/InterstitialAd.h"

#include <string>

#include "ads/AdIni.h"
#include "ads/AdToast.h"
#include "ads/InterstitialAdListener.h"
#include "platform/settings.h"

InterstitialAd::SharedFlags& InterstitialAd::Flags() {
  return Rt().Shared<SharedFlags>();
}

void InterstitialAd::OnFrame() {
  SharedFlags& f = Flags();
  // A request whose handle died with an earlier scene can never answer: back to idle.
  if (f.owner && !Rt().Find(f.owner)) f = SharedFlags{};
  CanShow = f.isLoaded;
}

void InterstitialAd::LoadInterstitialAd() {
  eng::Runtime& rt = Rt();
  SharedFlags& f = Flags();
  if (f.owner && !rt.Find(f.owner)) f = SharedFlags{};
  // 1. Advertising off, or a request already in flight.
  const AdIni* ini = Object().GetInParents<AdIni>();
  if ((ini && ini->TestMode) || f.isGettingAd) return;
  eng::Ads* ads = rt.Svc().ads;
  if (!ads) {
    rt.Logger().Error("InterstitialAd: no advertising network; nothing to load");
    return;
  }
  // 2. In flight, nothing loaded.
  f.isGettingAd = true;
  f.isLoaded = false;
  f.owner = Object().Id();
  // 3. A new interstitial with its listener.
  noVideoAd = ads->CreateInterstitial(rt.Shared<eng::Settings>().interstitialPlacementId);
  if (!noVideoAd) {
    rt.Logger().Error("InterstitialAd: the network made no interstitial");
    f.isGettingAd = false;
    return;
  }
  noVideoAd->SetListener(std::make_shared<InterstitialAdListener>(rt));
  noVideoAd->Load();
}

void InterstitialAd::ShowInterstitialAd() {
  if (Flags().isLoaded) InnerShowAd(noVideoAd.get(), false);
}

void InterstitialAd::InnerShowAd(eng::Interstitial* ad, bool isFullScreen) {
  (void)isFullScreen;  // the network shows every interstitial the same way
  SharedFlags& f = Flags();
  if (ad && f.isLoaded) {
    AdToast(Rt(), "ecpm=" + std::to_string(ad->Ecpm()));
    ad->Show();
    CanShow = false;
    f.isLoaded = false;
  } else if (!ad) {
    AdToast(Rt(), "请先加载广告");
  }
}
