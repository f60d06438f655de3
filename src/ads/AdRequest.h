#pragma once
// Steps every placement shares: dropping a request whose owner is gone, the gate before a new
// request, and showing a loaded ad with its price toast.

#include <string>

#include "ads/AdToast.h"
#include "platform/ads.h"
#include "platform/engine.h"

// A request whose handle died with an earlier scene can never answer: back to idle.
template <class Flags>
void ForgetOrphanedRequest(eng::Runtime& rt, Flags& f) {
  if (f.owner && !rt.Find(f.owner)) f = Flags{};
}

// A request the network never answered would block every later one: given up after a while
// (a new request replaces its handle, so the old one can no longer report).
constexpr float kAdRequestTimeoutSeconds = 8;
template <class Flags>
void ForgetStaleRequest(eng::Runtime& rt, Flags& f) {
  if (!f.isGettingAd || f.waited <= kAdRequestTimeoutSeconds) return;
  rt.Logger().Warn("ads: a request unanswered for " + std::to_string(f.waited) + " s is given up");
  f = Flags{};
}

// The network to request from, or null: silently when advertising is off (AdIni.TestMode on
// the placement's object or above) or a request is already in flight; with noNetworkError
// logged when there is no network.
eng::Ads* AdNetworkForRequest(const eng::Component& placement, bool inFlight,
                              const std::string& noNetworkError);

// Shows the ad after a toast with its price and says true; without a handle, asks the player
// to load one first and says false.
template <class Handle>
bool ShowWithEcpmToast(eng::Runtime& rt, Handle* ad) {
  if (!ad) {
    AdToast(rt, "请先加载广告");
    return false;
  }
  AdToast(rt, "ecpm=" + std::to_string(ad->Ecpm()));
  ad->Show();
  return true;
}
