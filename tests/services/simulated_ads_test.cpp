// The simulated ad network: latency, fill rate, screens, reward only for a finished video, and
// no call back into a destroyed handle.
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "services/SimulatedAds.h"
#include "support/Harness.h"

using services::SimulatedAds;

namespace {

// Records every report as a word.
struct Reports : eng::BannerListener, eng::InterstitialListener, eng::RewardVideoListener {
  // Kept in order of arrival and with repeats, so comparing the whole list also catches a report
  // that came twice or out of turn.
  std::vector<std::string> seen;
  std::string error;
  // A single override serves each listener base that declares the same method, so one object can
  // listen to any kind of ad.
  void OnLoaded() override { seen.push_back("loaded"); }
  void OnError(const std::string& t) override {
    seen.push_back("error");
    error = t;
  }
  void OnExposed() override { seen.push_back("exposed"); }
  void OnClosed() override { seen.push_back("closed"); }
  void OnShown() override { seen.push_back("shown"); }
  void OnRewarded() override { seen.push_back("rewarded"); }
  bool Saw(const std::string& w) const {
    return std::find(seen.begin(), seen.end(), w) != seen.end();
  }
};

// The harness is declared before ads, so the ad network is destroyed first, while the runtime it
// was built on still exists.
struct AdsTest : ::testing::Test {
  Harness h;
  services::ProgramSettings settings;
  std::unique_ptr<SimulatedAds> ads;
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();

  AdsTest() {
    settings.simulatedAds.latencySeconds = 0.5f;
    settings.simulatedAds.rewardVideoSeconds = 2.0f;
    Start();
  }
  // Builds a new network from the present settings. Tests that change a setting call it again
  // afterwards.
  void Start() { ads = std::make_unique<SimulatedAds>(h.rt, settings.simulatedAds); }
  // Returns a video that is ready to show: 0.6 s of stepping passes the 0.5 s latency. The
  // "loaded" report stays in reports, so callers that compare the whole list clear it first.
  std::unique_ptr<eng::RewardVideo> LoadedVideo() {
    auto v = ads->CreateRewardVideo(settings.rewardVideoPlacementId);
    v->SetListener(reports);
    v->Load();
    h.StepSeconds(0.6f);
    EXPECT_TRUE(reports->Saw("loaded"));
    return v;
  }
};

}  // namespace

TEST_F(AdsTest, ALoadAnswersAfterTheLatencyWithAPlausibleEcpm) {
  auto ad = ads->CreateInterstitial(settings.interstitialPlacementId);
  ad->SetListener(reports);
  ad->Load();
  // 0.3 s is short of the 0.5 s latency and must bring nothing; the second 0.3 s makes 0.6 s and
  // brings exactly one report.
  h.StepSeconds(0.3f);
  EXPECT_TRUE(reports->seen.empty());
  h.StepSeconds(0.3f);
  EXPECT_EQ(reports->seen, std::vector<std::string>{"loaded"});
  EXPECT_GE(ad->Ecpm(), 1);
  EXPECT_LE(ad->Ecpm(), 10000);

  ad->Show();
  h.Step();
  EXPECT_TRUE(reports->Saw("shown"));
  ASSERT_TRUE(h.rt.Find("AdInterstitial"));
  ASSERT_TRUE(h.Press("AdClose"));
  h.Step();
  EXPECT_TRUE(reports->Saw("closed"));
  EXPECT_FALSE(h.rt.Find("AdInterstitial"));
  ad->Show();  // once per load: a second show is ignored
  h.Step();
  EXPECT_FALSE(h.rt.Find("AdInterstitial"));
}

TEST_F(AdsTest, WithFillRateZeroEveryLoadReportsAnError) {
  settings.simulatedAds.fillRate = 0;
  Start();
  auto ad = ads->CreateInterstitial(settings.interstitialPlacementId);
  ad->SetListener(reports);
  auto video = ads->CreateRewardVideo(settings.rewardVideoPlacementId);
  video->SetListener(reports);
  ad->Load();
  video->Load();
  // One second is past the latency of both loads. The two handles share one listener, so two
  // errors and nothing else means that neither was filled.
  h.StepSeconds(1);
  EXPECT_EQ(reports->seen, (std::vector<std::string>{"error", "error"}));
  EXPECT_EQ(reports->error, "暂无可用广告");  // the player reads it in a toast: Chinese only
  // Show after a failed load must open no screen.
  ad->Show();
  h.Step();
  EXPECT_FALSE(h.rt.Find("AdInterstitial"));
}

TEST_F(AdsTest, AVideoPaysOnlyWhenItRunsToTheEndEvenWhileTheGameIsPaused) {
  auto video = LoadedVideo();
  video->Show();
  h.Step();
  EXPECT_TRUE(h.HasText("秒后获得奖励"));
  h.StepSeconds(1);
  ASSERT_TRUE(h.Press("AdClose"));  // closed early
  // Stepping on for 3 s goes well past the 2 s the video needed, so a countdown that outlived the
  // close would pay out here and be seen.
  h.StepSeconds(3);
  EXPECT_TRUE(reports->Saw("closed"));
  EXPECT_FALSE(reports->Saw("rewarded"));

  // Without this, "closed" from the first showing would still be in the list and spoil the checks
  // on the second.
  reports->seen.clear();
  video->Load();
  h.StepSeconds(0.6f);
  video->Show();
  h.rt.SetTimeScale(0);  // the game's pause must not freeze the countdown
  h.StepSeconds(2.2f);
  EXPECT_TRUE(reports->Saw("rewarded"));
  // Reaching the end pays the reward but leaves the screen up; "closed" comes only after the
  // button is pressed.
  EXPECT_FALSE(reports->Saw("closed"));
  ASSERT_TRUE(h.Press("AdClose"));
  h.Step();
  EXPECT_TRUE(reports->Saw("closed"));
}

TEST_F(AdsTest, ADestroyedHandleIsNeverCalledBackAndItsScreenGoes) {
  auto loading = ads->CreateInterstitial(settings.interstitialPlacementId);
  loading->SetListener(reports);
  loading->Load();
  loading.reset();  // while loading
  auto video = LoadedVideo();
  reports->seen.clear();
  video->Show();
  // The 3 s that follow exceed the 2 s video, so a screen that survived its handle would have had
  // time to report a reward.
  video.reset();  // while showing
  h.StepSeconds(3);
  EXPECT_TRUE(reports->seen.empty());
  EXPECT_FALSE(h.rt.Find("AdRewardVideo"));
}

TEST_F(AdsTest, TheBannerIsAStripAcrossTheBottom) {
  auto banner = ads->CreateBanner(settings.bannerPlacementId, 375, 60);
  banner->SetListener(reports);
  ads->PlaceBannerView(*banner);
  banner->LoadAndShow();
  h.StepSeconds(0.6f);
  EXPECT_EQ(reports->seen, (std::vector<std::string>{"loaded", "exposed"}));
  eng::GameObject* strip = h.rt.Find("AdBanner");
  ASSERT_TRUE(strip);
  EXPECT_FLOAT_EQ(strip->Size().x, 1080);
  // The 375 by 60 banner is scaled to the 1080 width: 60 * 1080 / 375 = 172.8. Its position is
  // half of that, 86.4, which rests a centred strip on the bottom edge.
  EXPECT_NEAR(strip->Size().y, 172.8f, 0.01f);
  EXPECT_NEAR(strip->WorldPosition().y, 86.4f, 0.01f);
  banner->Close();
  h.Step();
  EXPECT_TRUE(reports->Saw("closed"));
  EXPECT_FALSE(h.rt.Find("AdBanner"));
}

TEST_F(AdsTest, TheSameSeedGivesTheSameFillsAndPrices) {
  settings.simulatedAds.fillRate = 0.5f;
  settings.simulatedAds.latencySeconds = 0;
  // Each run starts a new network, so its random sequence begins again from the same seed.
  auto run = [&] {
    Start();
    std::vector<int> out;
    for (int i = 0; i < 12; ++i) {
      auto r = std::make_shared<Reports>();
      auto ad = ads->CreateInterstitial(settings.interstitialPlacementId);
      ad->SetListener(r);
      ad->Load();
      h.Step(2);
      // -1 marks an unfilled load; it cannot be mistaken for a price, which is at least 1.
      out.push_back(r->Saw("loaded") ? ad->Ecpm() : -1);
    }
    return out;
  };
  std::vector<int> first = run(), second = run();
  EXPECT_EQ(first, second);
  EXPECT_NE(std::count(first.begin(), first.end(), -1), 0);   // some unfilled
  EXPECT_NE(std::count(first.begin(), first.end(), -1), 12);  // and some filled
}
