#include "ads/AutoBannerAd.h"

namespace {
constexpr float kBannerDelay = 15;  // seconds of menu time
const char* const kAutoBannerEvent = R"({"#AdType":"Banner", "#AdPos":"Auto"})";
}  // namespace

void AutoBannerAd::OnCreate() {
  FindLinks();
}

void AutoBannerAd::FindLinks() {
  if (!BA) BA = Object().Get<BannerAd>();
  if (!DM) DM = Object().GetInParents<DataManager>();
  if (!DM)
    if (eng::GameObject* canvas = Rt().Find("Canvas")) DM = canvas->Get<DataManager>();
}

void AutoBannerAd::OnFrame() {
  if (!BA || !DM) {
    FindLinks();
    if (!BA || !DM) return;
  }
  // Another caller (the ranking screen) has asked for a banner since ours, which replaced
  // ours: what shows now is not a timed banner, whether ours ever showed or not.
  if (IsThisShow && BA->Requests != MyRequest) IsThisShow = false;
  // 1. A banner is on screen.
  if (BA->IsShow) {
    if (IsThisShow) {
      DM->EventUpload("#WatchAd", kAutoBannerEvent);
      IsThisShow = false;
    }
    Timer = 0;
    if (DM->Gaming) BA->CloseBannerAdView();
    return;
  }
  // 2. None, in the menu: count and show one after the delay.
  if (!DM->Gaming) {
    Timer += Rt().DeltaTime();
    if (Timer >= kBannerDelay) {
      Timer = 0;
      BA->LoadAndShowBanner();
      IsThisShow = true;
      MyRequest = BA->Requests;
    }
  }
}
