#pragma once
// An advertising network that misbehaves on purpose around a real one, following a
// FaultPlan. Operations: "Banner.LoadAndShow", "Interstitial.Load", "RewardVideo.Load",
// "Interstitial.Show", "RewardVideo.Show". A failing load reports the listener's error with
// the rule's message; a silent one never answers; a delayed one reaches the network later.
// As with the network itself, a destroyed handle is never called back.

#include <memory>

#include "platform/ads.h"
#include "services/FaultClock.h"
#include "services/FaultPlan.h"

namespace services {

class FaultyAds : public eng::Ads {
 public:
  FaultyAds(eng::Runtime& rt, eng::Ads& inner, FaultPlan plan);
  ~FaultyAds() override;

  FaultPlan& Plan();

  void Initialize(const std::string& appId) override { inner_.Initialize(appId); }
  void AttributionInitialize(const std::string& actionSetId,
                             const std::string& secretKey) override {
    inner_.AttributionInitialize(actionSetId, secretKey);
  }
  void LogAction(const std::string& name) override { inner_.LogAction(name); }
  void ReportEvent(const std::string& name,
                   const std::map<std::string, std::string>& data) override {
    inner_.ReportEvent(name, data);
  }
  std::unique_ptr<eng::Banner> CreateBanner(const std::string& placementId, int width,
                                            int height) override;
  void PlaceBannerView(eng::Banner& banner) override;
  std::unique_ptr<eng::Interstitial> CreateInterstitial(const std::string& placementId) override;
  std::unique_ptr<eng::RewardVideo> CreateRewardVideo(const std::string& placementId) override;
  void Toast(const std::string& text) override { inner_.Toast(text); }

  struct Core;

 private:
  eng::Ads& inner_;
  std::shared_ptr<Core> core_;
};

}  // namespace services
