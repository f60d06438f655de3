#pragma once
// A simulated advertising network on the runtime's overlay.
//
//   loads      answer after `latencySeconds` of real time; each is filled with chance
//              `fillRate` (a generator seeded with `seed`), else reports an error
//   banner     a strip across the bottom of the screen (375 × 60 scaled to the screen width)
//              with a close button; reports loaded, then exposed; closed when it goes
//   interstitial  a full-screen overlay with a close button (shown, exposed, then closed)
//   reward video  a full-screen overlay counting down `rewardVideoSeconds` of real time (the
//              game's pause does not stop it); at zero it reports completed and rewarded;
//              closing earlier reports closed and no reward
//   eCPM       a plausible random integer per filled ad
//
// Reports reach listeners through the runtime's task queue (main thread, between frames).
// A handle destroyed while its ad loads or shows is never called back; its screen is removed.
// Handles may outlive the network: they then do nothing. Create after the runtime, destroy
// before it.

#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/engine.h"
#include "services/Settings.h"

namespace services {

class SimulatedAds : public eng::Ads {
 public:
  SimulatedAds(eng::Runtime& rt, const SimulatedAdsKnobs& knobs);
  ~SimulatedAds() override;

  void Initialize(const std::string& appId) override;
  void AttributionInitialize(const std::string& actionSetId, const std::string& secretKey) override;
  void LogAction(const std::string& name) override;
  void ReportEvent(const std::string& name,
                   const std::map<std::string, std::string>& data) override;
  std::unique_ptr<eng::Banner> CreateBanner(const std::string& placementId, int width,
                                            int height) override;
  void PlaceBannerView(eng::Banner& banner) override;
  std::unique_ptr<eng::Interstitial> CreateInterstitial(const std::string& placementId) override;
  std::unique_ptr<eng::RewardVideo> CreateRewardVideo(const std::string& placementId) override;
  void Toast(const std::string& text) override;

  struct Core;  // shared with the handles (weakly), so a handle never outlives it unsafely

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace services
