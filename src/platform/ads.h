#pragma once
// The advertising network: initialisation, conversion attribution, and three kinds of
// placement (banner, interstitial, rewarded video) with listeners, plus short toasts.
//
//   Ads                    the network; creates placement handles
//   Banner                 375 × 60 strip: SetListener, LoadAndShow, Close
//   Interstitial           SetListener, Load, Ecpm, Show
//   RewardVideo            SetListener, SetVolume, Load, Ecpm, Show
//   *Listener              the reports each kind sends; every method has an empty default
//
// Rules: listener methods run on the main thread, between frames (the network posts them to
// the runtime's task queue), so listener code may write shared flags without locks. The game
// owns the handles; once a handle is destroyed its listener is never called again, even if
// its ad was still loading or on screen. Handles are created and used on the main thread.

#include <map>
#include <memory>
#include <string>

namespace eng {

// ---------------------------------------------------------------- listeners
class BannerListener {
 public:
  virtual ~BannerListener() = default;
  virtual void OnLoaded() {}
  virtual void OnError(const std::string& text) { (void)text; }
  virtual void OnExposed() {}  // the banner is on screen
  virtual void OnClosed() {}   // the banner left the screen
  virtual void OnClicked() {}
  virtual void OnLeftApp() {}
  virtual void OnDetailShown() {}
  virtual void OnDetailClosed() {}
};

class InterstitialListener {
 public:
  virtual ~InterstitialListener() = default;
  virtual void OnLoaded() {}
  virtual void OnError(const std::string& text) { (void)text; }
  virtual void OnRenderFail() {}
  virtual void OnVideoError() {}
  virtual void OnShown() {}
  virtual void OnExposed() {}
  virtual void OnClicked() {}
  virtual void OnLeftApp() {}
  virtual void OnClosed() {}
  virtual void OnRendered() {}
  virtual void OnVideoCached() {}
  virtual void OnVideoInit() {}
  virtual void OnVideoLoading() {}
  virtual void OnVideoStart() {}
  virtual void OnVideoPause() {}
  virtual void OnVideoComplete() {}
  virtual void OnDetailShown() {}
  virtual void OnDetailClosed() {}
};

class RewardVideoListener {
 public:
  virtual ~RewardVideoListener() = default;
  virtual void OnLoaded() {}
  virtual void OnRewarded() {}  // the video played to its end: the reward is due
  virtual void OnError(const std::string& text) { (void)text; }
  virtual void OnVideoCached() {}
  virtual void OnShown() {}
  virtual void OnExposed() {}
  virtual void OnClicked() {}
  virtual void OnCompleted() {}
  virtual void OnClosed() {}
};

// ---------------------------------------------------------------- placement handles
class Banner {
 public:
  virtual ~Banner() = default;
  virtual void SetListener(std::shared_ptr<BannerListener> l) = 0;
  virtual void LoadAndShow() = 0;
  virtual void Close() = 0;  // takes the banner off screen (reports closed if it was shown)
};

class Interstitial {
 public:
  virtual ~Interstitial() = default;
  virtual void SetListener(std::shared_ptr<InterstitialListener> l) = 0;
  virtual void Load() = 0;
  virtual int Ecpm() const = 0;  // the loaded ad's price; 0 before it is loaded
  virtual void Show() = 0;       // only after a loaded report; otherwise ignored
};

class RewardVideo {
 public:
  virtual ~RewardVideo() = default;
  virtual void SetListener(std::shared_ptr<RewardVideoListener> l) = 0;
  virtual void SetVolume(bool on) = 0;
  virtual void Load() = 0;
  virtual int Ecpm() const = 0;
  virtual void Show() = 0;
};

// ---------------------------------------------------------------- the network
class Ads {
 public:
  virtual ~Ads() = default;

  virtual void Initialize(const std::string& appId) = 0;

  // conversion attribution
  virtual void AttributionInitialize(const std::string& actionSetId,
                                     const std::string& secretKey) = 0;  // key is a secret
  virtual void LogAction(const std::string& name) = 0;
  virtual void ReportEvent(const std::string& name,
                           const std::map<std::string, std::string>& data) = 0;

  // placements (width and height of the banner in the network's units, e.g. 375 × 60)
  virtual std::unique_ptr<Banner> CreateBanner(const std::string& placementId, int width,
                                               int height) = 0;
  // Places the banner's view on screen (a strip at the bottom).
  virtual void PlaceBannerView(Banner& banner) = 0;
  virtual std::unique_ptr<Interstitial> CreateInterstitial(const std::string& placementId) = 0;
  virtual std::unique_ptr<RewardVideo> CreateRewardVideo(const std::string& placementId) = 0;

  // a short message shown briefly
  virtual void Toast(const std::string& text) = 0;
};

}  // namespace eng
