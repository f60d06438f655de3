// The ad placements: initialisation, the load/show state of interstitials and rewarded videos,
// the timed banner, ads-off mode, and requests left behind by an earlier scene.
#include <gtest/gtest.h>

#include <algorithm>
#include "flow/FlowWorld.h"

#include "platform/settings.h"
#include "progression/RankingControl.h"

TEST(AdIni, InitialisesTheNetworkFromSettingsAndReports) {
  FlowWorld w;
  const eng::Settings& s = w.h.rt.Shared<eng::Settings>();
  EXPECT_EQ(w.ads.appId, s.adAppId);
  EXPECT_EQ(w.ads.actionSetId, s.attributionActionSetId);
  EXPECT_TRUE(w.ads.attributionInitialized);
  w.Ini->Report();
  EXPECT_TRUE(w.ads.Called("LogAction START_APP"));
  ASSERT_EQ(w.ads.reportedEvents.size(), 1u);
  EXPECT_EQ(w.ads.reportedEvents[0].first, "testEventName");
  EXPECT_EQ(w.ads.reportedEvents[0].second,
            (std::map<std::string, std::string>{{"string", "string"}, {"int", "456"}}));
}

TEST(InterstitialAd, LoadsOnceShowsOnceAndRecoversFromAnError) {
  FlowWorld w;
  w.ads.autoAnswer = false;
  // Two quick requests make one.
  w.IA->LoadInterstitialAd();
  w.IA->LoadInterstitialAd();
  EXPECT_EQ(w.ads.Count("Interstitial.Load"), 1);
  EXPECT_EQ(w.ads.interstitials.back()->placementId,
            w.h.rt.Shared<eng::Settings>().interstitialPlacementId);
  w.h.Step(2);
  EXPECT_FALSE(w.IA->CanShow);
  w.ads.interstitials.back()->ReportLoaded();
  w.h.Step();
  EXPECT_TRUE(w.IA->CanShow);
  // A show clears CanShow at once; a second show does nothing.
  w.IA->ShowInterstitialAd();
  EXPECT_FALSE(w.IA->CanShow);
  w.IA->ShowInterstitialAd();
  EXPECT_EQ(w.ads.interstitials.back()->shows, 1);
  EXPECT_EQ(w.ads.toasts.back(), "ecpm=" + std::to_string(w.ads.ecpm));
  w.h.Step();
  EXPECT_FALSE(w.IA->CanShow);
  // An error: a toast, and a new request may start.
  w.IA->LoadInterstitialAd();
  w.ads.interstitials.back()->ReportError("no fill");
  w.h.Step();
  EXPECT_EQ(w.ads.toasts.back(), "OnErrorno fill");
  w.IA->LoadInterstitialAd();
  EXPECT_EQ(w.ads.Count("Interstitial.Load"), 3);
}

TEST(RewardAd, ARewardLastsUntilTheNextRequest) {
  FlowWorld w;
  w.RA->LoadRewardVideoAd();
  w.h.Step(2);
  ASSERT_TRUE(w.RA->CanShow);
  EXPECT_TRUE(w.ads.videos.back()->volumeOn);
  w.RA->ShowRewardVideoAd();  // the fake plays it through: shown, rewarded, closed
  w.h.Step(2);
  EXPECT_TRUE(w.RA->CanGetReward);
  EXPECT_TRUE(w.RA->CanShow);  // showing does not clear the load

  w.ads.autoAnswer = false;
  w.RA->LoadRewardVideoAd();
  w.h.Step();
  EXPECT_FALSE(w.RA->CanGetReward);
  EXPECT_FALSE(w.RA->CanShow);
  w.ads.videos.back()->ReportLoaded();
  w.h.Step(5);
  EXPECT_TRUE(w.RA->CanShow);
  EXPECT_FALSE(w.RA->CanGetReward);
}

TEST(RewardAd, ShowingWithoutAHandleAsksForALoad) {
  FlowWorld w;
  w.RA->Flags().isLoaded = true;  // loaded through another instance's handle
  w.RA->ShowRewardVideoAd();
  ASSERT_FALSE(w.ads.toasts.empty());
  EXPECT_EQ(w.ads.toasts.back(), "请先加载广告");
}

TEST(AdPlacements, AdsOffNeverRequestsAnything) {
  FlowWorld w(/*adsOff=*/true);
  w.IA->LoadInterstitialAd();
  w.RA->LoadRewardVideoAd();
  w.BA->LoadAndShowBanner();
  w.h.StepSeconds(40);  // the timed banner fires twice meanwhile
  EXPECT_TRUE(w.ads.interstitials.empty());
  EXPECT_TRUE(w.ads.videos.empty());
  EXPECT_TRUE(w.ads.banners.empty());
  EXPECT_FALSE(w.IA->CanShow);
  EXPECT_FALSE(w.RA->CanShow);
  EXPECT_FALSE(w.BA->IsShow);
}

TEST(AutoBannerAd, ShowsAfter15MenuSecondsAndClosesDuringARun) {
  FlowWorld w;
  const auto watched = std::make_pair(std::string("#WatchAd"),
                                      std::string(R"({"#AdType":"Banner", "#AdPos":"Auto"})"));
  auto views = [&] {
    return std::count(w.publisher.events.begin(), w.publisher.events.end(), watched);
  };
  w.h.StepSeconds(14.5f);
  EXPECT_TRUE(w.ads.banners.empty());
  w.h.StepSeconds(1);
  ASSERT_EQ(w.ads.banners.size(), 1u);
  EXPECT_EQ(w.ads.banners[0]->width, 375);
  EXPECT_EQ(w.ads.banners[0]->height, 60);
  w.h.Step(3);
  EXPECT_TRUE(w.BA->IsShow);
  EXPECT_EQ(views(), 1);
  w.h.StepSeconds(20);  // on screen: no new banner, no second event
  EXPECT_EQ(w.ads.banners.size(), 1u);
  EXPECT_EQ(views(), 1);

  // A run closes it; run time does not count towards the next one.
  w.DM->Gaming = true;
  w.h.Step(3);
  EXPECT_FALSE(w.BA->IsShow);
  EXPECT_EQ(w.ads.banners[0]->closes, 1);
  w.h.StepSeconds(30);
  EXPECT_EQ(w.ads.banners.size(), 1u);
  w.DM->Gaming = false;
  w.h.StepSeconds(14.5f);
  EXPECT_EQ(w.ads.banners.size(), 1u);
  w.h.StepSeconds(1);
  EXPECT_EQ(w.ads.banners.size(), 2u);
}

TEST(AutoBannerAd, CountsOnlyItsOwnBannersNotTheRankingScreensAfterAFailure) {
  FlowWorld w;
  auto views = [&](const char* pos) {
    const std::string payload = std::string(R"({"#AdType":"Banner", "#AdPos":")") + pos + "\"}";
    return std::count(w.publisher.events.begin(), w.publisher.events.end(),
                      std::make_pair(std::string("#WatchAd"), payload));
  };
  // The timed banner is asked for and fails.
  w.ads.fill = false;
  w.h.StepSeconds(15.5f);
  ASSERT_EQ(w.ads.banners.size(), 1u);
  w.h.Step(3);
  ASSERT_FALSE(w.BA->IsShow);

  // The ranking screen's banner shows: it is the ranking screen's view, not the timed one's.
  w.ads.fill = true;
  w.Open<RankingControl>("Prefabs/Ranking");
  w.h.Step(5);
  ASSERT_EQ(w.ads.banners.size(), 2u);
  ASSERT_TRUE(w.BA->IsShow);
  EXPECT_EQ(views("Ranking"), 1);
  EXPECT_EQ(views("Auto"), 0);

  // A run closes it; the next timed banner that shows is counted.
  w.DM->Gaming = true;
  w.h.Step(3);
  w.DM->Gaming = false;
  w.h.StepSeconds(15.5f);
  ASSERT_EQ(w.ads.banners.size(), 3u);
  EXPECT_TRUE(w.BA->IsShow);
  EXPECT_EQ(views("Auto"), 1);
}

TEST(AdPlacements, ARequestLeftByAnEarlierSceneDoesNotBlockTheNextOne) {
  FlowWorld w;
  w.ads.autoAnswer = false;
  w.IA->LoadInterstitialAd();
  w.RA->LoadRewardVideoAd();
  // The scene goes (log-out) while both requests are in flight; their handles die with it.
  w.h.rt.LoadSceneNow("FlowTest");
  w.h.Step();
  w.IA->LoadInterstitialAd();
  w.RA->LoadRewardVideoAd();
  EXPECT_EQ(w.ads.Count("Interstitial.Load"), 2);
  EXPECT_EQ(w.ads.Count("RewardVideo.Load"), 2);
}
