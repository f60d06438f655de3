/*
 * Stands in for an ad network by timing loads and drawing the ads as overlay objects. A handle
 * given to the game owns a slot, and its calls change that slot through a core that holds slots
 * weakly. A ticker object on the overlay drives the core: pending loads are answered there, video
 * countdowns run there, and screens left by destroyed handles are closed there. What happens to an
 * ad is posted as a task rather than called directly, so listener code does not run in the middle
 * of a tick. For interstitials and videos the order is Load, a filled answer, then Show; a banner
 * appears as soon as its load is filled.
 */
#include "services/SimulatedAds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "platform/task.h"
#include "platform/ui.h"
#include "services/OverlayUi.h"
#include "services/ServiceTicker.h"

namespace services {

using namespace eng;  // the platform types these services implement

namespace {

// The state of one placement handle. The handle owns it; the network holds it weakly.
struct AdSlot {
  enum class Kind { Banner, Interstitial, Video };
  Kind kind = Kind::Banner;
  std::string placementId;
  int width = 375, height = 60;
  // A handle sets just the listener of its own kind and the other two stay null, which is why
  // shared reports test the pointers before calling.
  std::shared_ptr<BannerListener> banner;
  std::shared_ptr<InterstitialListener> interstitial;
  std::shared_ptr<RewardVideoListener> video;
  bool volumeOn = true;

  bool loading = false;
  float wait = 0;  // real seconds until the load answers
  // Drawn when the load starts but acted on only when the wait is over.
  bool willFill = false;
  bool loaded = false;
  int ecpm = 0;
  bool showing = false;
  float countdown = 0;  // video: real seconds left before the reward
  bool rewarded = false;
  // Kept as an id and not a pointer, so the object is looked up again when it is needed.
  ObjectId screen;  // the overlay object while showing
  ObjectId countdownLabel;
};

}  // namespace

// Must be owned by a shared_ptr: button actions take a weak pointer to it through
// weak_from_this().
struct SimulatedAds::Core : std::enable_shared_from_this<SimulatedAds::Core> {
  Core(Runtime& r, const SimulatedAdsKnobs& k) : rt(r), knobs(k), rng(k.seed) {}

  Runtime& rt;
  SimulatedAdsKnobs knobs;
  std::mt19937_64 rng;
  std::vector<std::weak_ptr<AdSlot>> slots;
  // The id is stored beside the weak slot because it is still needed to close the screen once the
  // slot, with its own copy of the id, is gone.
  std::vector<std::pair<std::weak_ptr<AdSlot>, ObjectId>> screens;
  std::shared_ptr<ServiceTicker::Tick> tick;
  ObjectId ticker;

  // The shift leaves 53 random bits, as many as a double holds exactly, and the scaling gives 0 <=
  // x < 1. A fill rate of 1 therefore fills every load and a rate of 0 fills none.
  double Uniform() { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

  // Posts a report to the main thread; dropped when the handle is gone by then.
  template <class F>
  void Report(const std::shared_ptr<AdSlot>& slot, F f) {
    std::weak_ptr<AdSlot> w = slot;
    // The task captures the slot weakly and not the core, so a report already posted does not
    // depend on the network still existing. The lock keeps the slot alive while f runs, even if a
    // listener destroys the handle.
    rt.Tasks().Post([w, f] {
      if (auto s = w.lock()) f(*s);
    });
  }

  // A new slot of this kind, watched by the network from now on.
  std::shared_ptr<AdSlot> NewSlot(AdSlot::Kind kind, const std::string& placementId) {
    auto s = std::make_shared<AdSlot>();
    s->kind = kind;
    s->placementId = placementId;
    // Expired slots are dropped here, when the next one is made; until then Tick skips them.
    std::erase_if(slots, [](auto& w) { return w.expired(); });
    slots.push_back(s);
    return s;
  }

  // A button action that runs step on the slot; nothing once the slot or the network is gone.
  std::function<void()> OnSlot(const std::shared_ptr<AdSlot>& s,
                               void (Core::*step)(const std::shared_ptr<AdSlot>&)) {
    // A strong pointer here would let the button keep the slot alive after its handle is gone, and
    // Tick would then not see it expire and close the screen.
    std::weak_ptr<AdSlot> weak = s;
    std::weak_ptr<Core> core = weak_from_this();
    return [weak, core, step] {
      auto c = core.lock();
      auto a = weak.lock();
      if (c && a) ((*c).*step)(a);
    };
  }

  void SetSecondsLeftText(AdSlot& s) {
    // Rounded up, so 4.2 seconds left reads as 5 and the label does not reach 0 before the reward
    // is given.
    SetCountdownText(s, std::to_string(static_cast<int>(std::ceil(s.countdown))) + " 秒后获得奖励");
  }

  void Load(const std::shared_ptr<AdSlot>& s) {
    // Loading clears the rewarded flag, so a reload of a video whose countdown had already ended
    // would earn the reward again on the next tick. A banner may reload while visible; its old
    // strip stays until a filled answer replaces it.
    if (s->showing && s->kind != AdSlot::Kind::Banner) {
      rt.Logger().Warn("ads: a load while the ad is on screen is ignored");
      return;
    }
    s->loading = true;
    s->loaded = false;
    s->rewarded = false;
    // Even with no latency the answer comes from a later Tick, not from inside this call. Loading
    // again before the answer restarts the wait and draws a new outcome.
    s->wait = std::max(0.0f, knobs.latencySeconds);
    s->willFill = Uniform() < knobs.fillRate;
    s->ecpm = 0;
  }

  void Tick(float dt) {
    // Screens of handles that are gone leave with them.
    std::erase_if(screens, [&](auto& p) {
      if (!p.first.expired()) return false;
      OverlayUi::Close(rt, p.second);
      return true;
    });
    // Nothing in this loop may add to or erase from slots. Listeners could do so by creating a
    // handle, which is one reason they are reached through Report.
    for (auto& w : slots) {
      auto s = w.lock();
      if (!s) continue;
      if (s->loading) {
        // With a latency of 1 second and ticks of 0.4, the wait goes 0.6, 0.2, -0.2 and the third
        // tick answers.
        s->wait -= dt;
        if (s->wait <= 0) Answer(s);
      }
      if (s->showing && s->kind == AdSlot::Kind::Video && !s->rewarded) {
        s->countdown -= dt;
        if (s->countdown <= 0) {
          // Set before the report is posted, so later ticks skip this branch and the reward is
          // given once per showing. The screen stays up until the close button is pressed.
          s->rewarded = true;
          SetCountdownText(*s, "奖励已获得，可以关闭广告");
          Report(s, [](AdSlot& a) {
            if (auto l = a.video) {
              l->OnCompleted();
              l->OnRewarded();
            }
          });
        } else {
          SetSecondsLeftText(*s);
        }
      }
    }
  }

  void Answer(const std::shared_ptr<AdSlot>& s) {
    s->loading = false;
    if (!s->willFill) {
      Report(s, [](AdSlot& a) {
        const std::string text = "暂无可用广告";
        if (auto l = a.banner) l->OnError(text);
        if (auto l = a.interstitial) l->OnError(text);
        if (auto l = a.video) l->OnError(text);
      });
      return;
    }
    s->loaded = true;
    // The remainder is 0 to 450. This draw shares the generator with the fill draws, so with a
    // fixed seed the results also depend on how loads and answers interleave.
    s->ecpm = 50 + static_cast<int>(rng() % 451);  // 50..500
    if (s->kind == AdSlot::Kind::Banner) {
      ShowBannerStrip(s);
      Report(s, [](AdSlot& a) {
        if (auto l = a.banner) {
          l->OnLoaded();
          l->OnExposed();
        }
      });
      return;
    }
    Report(s, [](AdSlot& a) {
      if (auto l = a.interstitial) {
        l->OnLoaded();
        l->OnVideoCached();
      }
      if (auto l = a.video) {
        l->OnLoaded();
        l->OnVideoCached();
      }
    });
  }

  void SetCountdownText(AdSlot& s, const std::string& text) {
    if (GameObject* o = rt.Find(s.countdownLabel))
      if (auto* t = o->Get<Text>()) t->text = text;
  }

  void RemoveScreen(AdSlot& s) {
    // The id is cleared last because closing the object and finding its entry both use it.
    // Removing the entry keeps Tick and the destructor from closing the same screen again.
    OverlayUi::Close(rt, s.screen);
    std::erase_if(screens, [&](auto& p) { return p.second == s.screen; });
    s.screen = {};
    s.countdownLabel = {};
    s.showing = false;
  }

  void ShowBannerStrip(const std::shared_ptr<AdSlot>& s) {
    if (s->showing) RemoveScreen(*s);
    float w = static_cast<float>(rt.ScreenWidth());
    // Keeps the requested proportions at full screen width: 375 × 60 on a screen 1080 wide gives
    // 1080 × 172.8.
    float h = w * static_cast<float>(s->height) / static_cast<float>(std::max(1, s->width));
    GameObject& strip = rt.Overlay().AddChild("AdBanner");
    strip.SetSize({w, h});
    // Measured from the screen's centre: at a height of 1920 the strip's centre is at -960 + 86.4
    // = -873.6, which puts its lower edge on the screen's edge.
    strip.SetAnchoredPosition({0, -static_cast<float>(rt.ScreenHeight()) / 2 + h / 2});
    auto& bg = strip.Add<Image>();
    bg.color = {0.12f, 0.16f, 0.3f, 1};  // opaque: the game does not show through
    OverlayUi::Label(strip, "AdText", "广告 · 灵魂爆破好友推荐", {-60, 0}, {w - 220, h}, 44,
                     {1, 1, 1, 1});
    const float close = std::min(h, 120.0f);  // a finger's size, inside the strip
    OverlayUi::MakeButton(strip, "AdBannerClose", "×", {w / 2 - 20 - close / 2, 0}, {close, close},
                          "Red", OnSlot(s, &Core::CloseBanner));
    s->screen = strip.Id();
    s->showing = true;
    screens.emplace_back(s, s->screen);
  }

  void CloseBanner(const std::shared_ptr<AdSlot>& s) {
    // Also cancels a load still waiting, so the strip cannot appear after the close. If no strip
    // was showing, no closed report is sent.
    s->loading = false;
    if (!s->showing) return;
    RemoveScreen(*s);
    Report(s, [](AdSlot& a) {
      if (auto l = a.banner) l->OnClosed();
    });
  }

  void Show(const std::shared_ptr<AdSlot>& s) {
    if (!s->loaded || s->showing) {
      rt.Logger().Warn("ads: show without a loaded ad is ignored");
      return;
    }
    // One load is good for one showing; the next Show needs a new filled Load.
    s->loaded = false;
    s->showing = true;
    bool video = s->kind == AdSlot::Kind::Video;
    s->countdown = std::max(0.0f, knobs.rewardVideoSeconds);
    s->rewarded = false;

    GameObject& cover = OverlayUi::Cover(rt, video ? "AdRewardVideo" : "AdInterstitial", 1);
    cover.Get<Image>()->color = {0.07f, 0.08f, 0.16f, 1};  // opaque, like a real ad's screen
    OverlayUi::Label(cover, "AdTitle", video ? "激励视频广告" : "插屏广告", {0, 520}, {900, 100},
                     72, {1, 1, 1, 1})
        .bold = true;
    OverlayUi::Label(cover, "AdBody", "模拟广告\n广告位 " + s->placementId, {0, 200}, {900, 300},
                     52, {0.9f, 0.9f, 0.9f, 1});
    if (video) {
      GameObject* label = &OverlayUi::Label(cover, "AdCountdown", "", {0, -150}, {900, 100}, 56,
                                            {1, 0.92f, 0.02f, 1})
                               .Object();
      s->countdownLabel = label->Id();
    }
    OverlayUi::MakeButton(cover, "AdClose", "关闭广告", {0, -520}, {420, 130}, "Blue",
                          OnSlot(s, &Core::CloseFullScreen));
    s->screen = cover.Id();
    screens.emplace_back(s, s->screen);
    // Needs both the countdown and the label's id, so it comes after they are set; it fills the
    // label before the first tick.
    if (video) SetSecondsLeftText(*s);
    Report(s, [](AdSlot& a) {
      if (auto l = a.interstitial) {
        l->OnShown();
        l->OnExposed();
        l->OnVideoStart();
      }
      if (auto l = a.video) {
        l->OnShown();
        l->OnExposed();
      }
    });
  }

  void CloseFullScreen(const std::shared_ptr<AdSlot>& s) {
    // A second press finds nothing showing, so closed is reported once.
    if (!s->showing) return;
    if (s->kind == AdSlot::Kind::Video && !s->rewarded)
      rt.Logger().Info("ads: the video was closed early; no reward");
    RemoveScreen(*s);
    Report(s, [](AdSlot& a) {
      if (auto l = a.interstitial) l->OnClosed();
      if (auto l = a.video) l->OnClosed();
    });
  }
};

namespace {

using Core = SimulatedAds::Core;

// What every simulated handle holds: its slot, and the network, which may be gone first.
template <class Handle>
class SimHandle : public Handle {
 public:
  SimHandle(std::shared_ptr<AdSlot> s, std::weak_ptr<Core> c)
      : s_(std::move(s)), c_(std::move(c)) {}

 protected:
  // Runs a network step on this handle's slot; nothing once the network is gone.
  void OnNetwork(void (Core::*step)(const std::shared_ptr<AdSlot>&)) {
    if (auto c = c_.lock()) ((*c).*step)(s_);
  }

  // The lasting owner of the slot: destroying the handle expires it, which silences its reports
  // and lets the next Tick remove its screen.
  std::shared_ptr<AdSlot> s_;
  std::weak_ptr<Core> c_;
};

class SimBanner : public SimHandle<Banner> {
 public:
  using SimHandle::SimHandle;
  void SetListener(std::shared_ptr<BannerListener> l) override { s_->banner = std::move(l); }
  // The same step as for the other kinds; Answer puts the strip up when the slot is a banner.
  void LoadAndShow() override { OnNetwork(&Core::Load); }
  void Close() override { OnNetwork(&Core::CloseBanner); }
};

class SimInterstitial : public SimHandle<Interstitial> {
 public:
  using SimHandle::SimHandle;
  void SetListener(std::shared_ptr<InterstitialListener> l) override {
    s_->interstitial = std::move(l);
  }
  void Load() override { OnNetwork(&Core::Load); }
  int Ecpm() const override { return s_->ecpm; }
  void Show() override { OnNetwork(&Core::Show); }
};

class SimRewardVideo : public SimHandle<RewardVideo> {
 public:
  using SimHandle::SimHandle;
  void SetListener(std::shared_ptr<RewardVideoListener> l) override { s_->video = std::move(l); }
  void SetVolume(bool on) override { s_->volumeOn = on; }
  void Load() override { OnNetwork(&Core::Load); }
  int Ecpm() const override { return s_->ecpm; }
  void Show() override { OnNetwork(&Core::Show); }
};

}  // namespace

SimulatedAds::SimulatedAds(Runtime& rt, const SimulatedAdsKnobs& knobs)
    : core_(std::make_shared<Core>(rt, knobs)) {
  Core* c = core_.get();
  // A raw pointer, because the core owns this function and a shared pointer inside it would form a
  // cycle that keeps the core alive forever.
  core_->tick = std::make_shared<ServiceTicker::Tick>([c](float dt) { c->Tick(dt); });
  GameObject& o = rt.Overlay().AddChild("AdNetwork");
  o.SetSize({0, 0});
  o.Add<ServiceTicker>(core_->tick);
  core_->ticker = o.Id();
}

SimulatedAds::~SimulatedAds() {
  core_->tick.reset();
  // Living handles may still have screens up, and no later tick will remove them. They are closed
  // by id, not through RemoveScreen, which would erase from the list being walked; no closed
  // reports are sent.
  for (auto& [slot, id] : core_->screens) OverlayUi::Close(core_->rt, id);
  OverlayUi::Close(core_->rt, core_->ticker);
}

void SimulatedAds::Initialize(const std::string& appId) {
  core_->rt.Logger().Info("ads: network ready for application " + appId);
}

void SimulatedAds::AttributionInitialize(const std::string& actionSetId,
                                         const std::string& secretKey) {
  (void)secretKey;  // a secret: not logged
  core_->rt.Logger().Info("ads: attribution ready for action set " + actionSetId);
}

void SimulatedAds::LogAction(const std::string& name) {
  core_->rt.Logger().Info("ads: attribution action " + name);
}

void SimulatedAds::ReportEvent(const std::string& name,
                               const std::map<std::string, std::string>& data) {
  std::string pairs;
  // The map yields its keys in sorted order, so b=2 and a=1 are logged as {a=1, b=2}.
  for (auto& [k, v] : data) pairs += (pairs.empty() ? "" : ", ") + k + "=" + v;
  core_->rt.Logger().Info("ads: attribution event " + name + " {" + pairs + "}");
}

std::unique_ptr<Banner> SimulatedAds::CreateBanner(const std::string& placementId, int width,
                                                   int height) {
  auto s = core_->NewSlot(AdSlot::Kind::Banner, placementId);
  // Each size falls back on its own: 0 × 90 becomes 375 × 90. The strip's height is later computed
  // by dividing by this width.
  s->width = width > 0 ? width : 375;
  s->height = height > 0 ? height : 60;
  return std::make_unique<SimBanner>(s, core_);
}

void SimulatedAds::PlaceBannerView(Banner& banner) {
  (void)banner;  // the strip always sits at the bottom of the screen
}

std::unique_ptr<Interstitial> SimulatedAds::CreateInterstitial(const std::string& placementId) {
  return std::make_unique<SimInterstitial>(core_->NewSlot(AdSlot::Kind::Interstitial, placementId),
                                           core_);
}

std::unique_ptr<RewardVideo> SimulatedAds::CreateRewardVideo(const std::string& placementId) {
  return std::make_unique<SimRewardVideo>(core_->NewSlot(AdSlot::Kind::Video, placementId), core_);
}

void SimulatedAds::Toast(const std::string& text) {
  ShowToast(core_->rt, text, 2.0f);
}

}  // namespace services
