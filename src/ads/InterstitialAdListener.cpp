/*
 * Passes the network's answers to InterstitialAd through the shared flags, which its OnFrame
 * reads.
 */
#include "ads/InterstitialAdListener.h"

#include "ads/AdToast.h"

void InterstitialAdListener::OnLoaded() {
  auto& f = rt_.Shared<InterstitialAd::SharedFlags>();
  f.isLoaded = true;
  f.isGettingAd = false;
}

void InterstitialAdListener::OnError(const std::string& text) {
  // Lets the next load through at once, without waiting for the timeout.
  rt_.Shared<InterstitialAd::SharedFlags>().isGettingAd = false;
  AdToast(rt_, "OnError" + text);
}

void InterstitialAdListener::OnRenderFail() {
  AdToast(rt_, "OnAdRenderFail");
}
void InterstitialAdListener::OnVideoError() {
  AdToast(rt_, "OnVideoError");
}
