#include "ads/InterstitialAd.h"

#include "ads/AdRequest.h"
#include "ads/InterstitialAdListener.h"
#include "platform/settings.h"

InterstitialAd::SharedFlags& InterstitialAd::Flags() {
  return Rt().Shared<SharedFlags>();
}

void InterstitialAd::OnFrame() {
  SharedFlags& f = Flags();
  ForgetOrphanedRequest(Rt(), f);
  if (f.isGettingAd && f.owner == Object().Id()) f.waited += Rt().RealDeltaTime();
  CanShow = f.isLoaded;
}

void InterstitialAd::LoadInterstitialAd() {
  eng::Runtime& rt = Rt();
  SharedFlags& f = Flags();
  ForgetOrphanedRequest(rt, f);
  ForgetStaleRequest(rt, f);
  // 1. Advertising off, a request already in flight, or no network.
  eng::Ads* ads = AdNetworkForRequest(*this, f.isGettingAd,
                                      "InterstitialAd: no advertising network; nothing to load");
  if (!ads) return;
  // 2. In flight, nothing loaded.
  f.isGettingAd = true;
  f.isLoaded = false;
  f.owner = Object().Id();
  f.waited = 0;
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
  if (ad && !f.isLoaded) return;  // nothing loaded on this handle yet
  if (!ShowWithEcpmToast(Rt(), ad)) return;
  CanShow = false;
  f.isLoaded = false;
}
