/*
 * Writes the shared flag that BannerAd::OnFrame copies into IsShow.
 */
#include "ads/BannerAdListener.h"

void BannerAdListener::OnExposed() {
  rt_.Shared<BannerAd::SharedFlags>().isShow = true;
}
void BannerAdListener::OnClosed() {
  rt_.Shared<BannerAd::SharedFlags>().isShow = false;
}
