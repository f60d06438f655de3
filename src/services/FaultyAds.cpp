/*
 * Wraps the ad handles made by the inner network so that their loads and shows go through the
 * fault plan, while their other methods reach the inner handle directly. A routed call goes from
 * Route to Core::Apply, which runs it at once or hands it to MisbehaveCall. The handles share one
 * plan and one clock, so call numbers run across all handles of an operation. Postponed callbacks
 * refer to a handle's state weakly and do nothing once that handle is destroyed.
 */
#include "services/FaultyAds.h"

#include "services/FaultActions.h"

namespace services {

using namespace eng;  // the platform types these services implement

// Owned by FaultyAds; handles hold it only weakly. It therefore goes away with FaultyAds, and the
// delayed calls still waiting on its clock go with it.
struct FaultyAds::Core {
  Core(Runtime& rt, FaultPlan p) : plan(std::move(p)), clock(rt) {}
  FaultPlan plan;
  FaultClock clock;

  // Runs `call` now, later or never; `failed` (posted) gets the error of a failing rule.
  // `alive` is the handle's token: nothing happens once the handle is gone.
  void Apply(const std::string& operation, std::weak_ptr<void> alive, std::function<void()> call,
             std::function<void(const std::string&)> failed) {
    FaultPlan::Decision d = plan.Next(operation);
    if (d.pass) return call();
    clock.Rt().Logger().Warn("fault: " + operation + " misbehaves");
    MisbehaveCall(
        clock, d,
        [alive, call] {
          // Tested when the callback runs, not when it is queued, because the handle can be
          // destroyed during the delay.
          if (!alive.expired()) call();
        },
        [alive, failed](const Error& e) {
          if (!alive.expired() && failed) failed(e.message);
        });
  }
};

namespace {

using Core = FaultyAds::Core;

// The inner handle and the game's listener, shared with delayed calls (weakly).
template <class Handle, class Listener>
struct Held {
  std::unique_ptr<Handle> inner;
  // Kept here besides being given to the inner handle, so that an injected failure can be reported
  // without the inner network taking part.
  std::shared_ptr<Listener> listener;
};

// Common part of the three wrappers. held_ is the only lasting strong reference to the shared
// state, so destroying the wrapper destroys the inner handle and expires the token that
// Core::Apply checks.
template <class Handle, class Listener>
class FaultyHandle {
 protected:
  FaultyHandle(std::unique_ptr<Handle> inner, std::weak_ptr<Core> core)
      : held_(std::make_shared<Held<Handle, Listener>>()), core_(std::move(core)) {
    held_->inner = std::move(inner);
  }
  // Takes the method as a member pointer, so one routine serves both loads and shows.
  void Route(const std::string& op, void (Handle::*method)()) {
    // A strong pointer captured here would let a queued call keep the inner handle alive after its
    // wrapper is gone.
    std::weak_ptr<Held<Handle, Listener>> w = held_;
    auto call = [w, method] {
      // The locked pointer keeps the inner handle alive until the method returns, even if a
      // callback destroys the wrapper meanwhile.
      if (auto h = w.lock()) ((*h->inner).*method)();
    };
    // Reads the listener when the failure is delivered, so one set after the call still hears of
    // it. The local copy keeps it alive while OnError runs, even if OnError replaces it.
    auto failed = [w](const std::string& text) {
      if (auto h = w.lock())
        if (auto l = h->listener) l->OnError(text);
    };
    // Without a Core there is no plan left to ask, so the call goes straight to the inner handle.
    if (auto c = core_.lock())
      c->Apply(op, held_, call, failed);
    else
      call();
  }
  std::shared_ptr<Held<Handle, Listener>> held_;
  std::weak_ptr<Core> core_;
};

class FaultyBanner : public Banner, public FaultyHandle<Banner, BannerListener> {
 public:
  FaultyBanner(std::unique_ptr<Banner> inner, std::weak_ptr<Core> core)
      : FaultyHandle(std::move(inner), std::move(core)) {}
  void SetListener(std::shared_ptr<BannerListener> l) override {
    // Copied before the next line moves l away. The inner handle reports real events to the same
    // listener.
    held_->listener = l;
    held_->inner->SetListener(std::move(l));
  }
  void LoadAndShow() override { Route("Banner.LoadAndShow", &Banner::LoadAndShow); }
  void Close() override { held_->inner->Close(); }
  // Lets PlaceBannerView get at the banner that the inner network itself created.
  Banner& Inner() { return *held_->inner; }
};

class FaultyInterstitial : public Interstitial,
                           public FaultyHandle<Interstitial, InterstitialListener> {
 public:
  FaultyInterstitial(std::unique_ptr<Interstitial> inner, std::weak_ptr<Core> core)
      : FaultyHandle(std::move(inner), std::move(core)) {}
  void SetListener(std::shared_ptr<InterstitialListener> l) override {
    held_->listener = l;
    held_->inner->SetListener(std::move(l));
  }
  void Load() override { Route("Interstitial.Load", &Interstitial::Load); }
  int Ecpm() const override { return held_->inner->Ecpm(); }
  void Show() override { Route("Interstitial.Show", &Interstitial::Show); }
};

class FaultyRewardVideo : public RewardVideo,
                          public FaultyHandle<RewardVideo, RewardVideoListener> {
 public:
  FaultyRewardVideo(std::unique_ptr<RewardVideo> inner, std::weak_ptr<Core> core)
      : FaultyHandle(std::move(inner), std::move(core)) {}
  void SetListener(std::shared_ptr<RewardVideoListener> l) override {
    held_->listener = l;
    held_->inner->SetListener(std::move(l));
  }
  void SetVolume(bool on) override { held_->inner->SetVolume(on); }
  void Load() override { Route("RewardVideo.Load", &RewardVideo::Load); }
  int Ecpm() const override { return held_->inner->Ecpm(); }
  void Show() override { Route("RewardVideo.Show", &RewardVideo::Show); }
};

}  // namespace

FaultyAds::FaultyAds(Runtime& rt, Ads& inner, FaultPlan plan)
    : inner_(inner), core_(std::make_shared<Core>(rt, std::move(plan))) {}

FaultyAds::~FaultyAds() = default;

// Refers to the plan the handles share, so a rule added here also affects handles created earlier.
FaultPlan& FaultyAds::Plan() {
  return core_->plan;
}

std::unique_ptr<Banner> FaultyAds::CreateBanner(const std::string& placementId, int width,
                                                int height) {
  return std::make_unique<FaultyBanner>(inner_.CreateBanner(placementId, width, height), core_);
}

// The inner network must be given its own banner, not the wrapper. A banner that is not a
// FaultyBanner is passed on as it is.
void FaultyAds::PlaceBannerView(Banner& banner) {
  if (auto* f = dynamic_cast<FaultyBanner*>(&banner))
    inner_.PlaceBannerView(f->Inner());
  else
    inner_.PlaceBannerView(banner);
}

// Creating a handle does not consult the plan; only its later Load and Show calls are counted.
std::unique_ptr<Interstitial> FaultyAds::CreateInterstitial(const std::string& placementId) {
  return std::make_unique<FaultyInterstitial>(inner_.CreateInterstitial(placementId), core_);
}

std::unique_ptr<RewardVideo> FaultyAds::CreateRewardVideo(const std::string& placementId) {
  return std::make_unique<FaultyRewardVideo>(inner_.CreateRewardVideo(placementId), core_);
}

}  // namespace services
