// The end screen: texts and badges, the four revives and their ads, and closing the run.
#include <gtest/gtest.h>

#include "flow/FlowWorld.h"

namespace {

// A number of n digits as text: the first digit, then zeros, so 4 gives "1000" and 0 gives an
// empty string. Text is used because 20 digits do not fit a signed 64-bit integer.
std::string Digits(int n, char first = '1') {
  std::string s(static_cast<size_t>(n), '0');
  if (n > 0) s[0] = first;
  return s;
}

}  // namespace

TEST(GameEnd, ExperienceAndBadgesFollowTheDigitCounts) {
  struct Case {
    std::string score;
    int exp, scoreMark;
    std::string money;
    int moneyMark;
  };
  // The experience works out at 5, 10, 20 and 30 per score digit: 1 × 5, 4 × 10, 12 × 20 and 20 ×
  // 30. In these rows the money badge is the digit count less one, so 7 digits show badge 6.
  const Case cases[] = {
      {"0", 5, 1, "10", 1},
      {Digits(4), 40, 2, Digits(3), 2},
      {Digits(12), 240, 3, Digits(7), 6},
      {Digits(20), 600, 5, Digits(8), 7},
  };
  FlowWorld w;
  // The last row looks up badge 7, so the loop may index the table only once it is known to reach
  // that far.
  ASSERT_GE(w.DM->TotalMark, 7);  // the repository's badges
  for (const Case& c : cases) {
    w.NewRun();
    w.GS().Score.Value = c.score;
    w.GS().Money.Value = c.money;
    GameEnd* end = w.OpenEnd();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->ExpValue, c.exp) << c.score;
    EXPECT_EQ(end->Exp->text, std::to_string(c.exp));
    EXPECT_EQ(end->Score->text, w.GS().Score.Show());
    EXPECT_EQ(end->Money->text, w.GS().Money.Show());
    // Each value has two badge images. The experience pair follows the score's badge, not one
    // worked out from the experience itself.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(end->ScoreImage[i]->sprite, w.DM->MarkSpr[c.scoreMark]) << c.score;
      EXPECT_EQ(end->ExpImage[i]->sprite, w.DM->MarkSpr[c.scoreMark]) << c.score;
      EXPECT_EQ(end->MoneyImage[i]->sprite, w.DM->MarkSpr[c.moneyMark]) << c.money;
    }
    // All rows share one world, and Live returns the first screen it finds. The old screen must be
    // gone before the next row opens its own, or the checks could read stale texts.
    w.h.rt.Destroy(end->Object());
    w.h.Step();
  }
}

TEST(GameEnd, AllFourRevivesUsedTurnsTheButtonOffAndTheCountRed) {
  FlowWorld w;
  w.NewRun();
  // Set before the screen opens, because OpenEnd runs the first frame and the texts are checked
  // right after it.
  w.GS().ReviveTimes = 4;
  GameEnd* end = w.OpenEnd();
  EXPECT_EQ(end->Revive->text, "4 / 4");
  EXPECT_EQ(end->Revive->color, (eng::Color{1, 0, 0, 1}));
  EXPECT_FALSE(end->ReviveButton->interactable);
  EXPECT_FALSE(w.h.Press("ReviveButton"));
  EXPECT_EQ(w.Count<GameStage>(), 0);
}

TEST(GameEnd, TheFreeReviveIsImmediateAndPreloadsTheInterstitial) {
  FlowWorld w;
  w.NewRun();
  GameEnd* end = w.OpenEnd();
  EXPECT_EQ(end->Revive->text, "0 / 4");
  ASSERT_TRUE(w.h.Press("ReviveButton"));
  // No frame is stepped after the press: the count, the closing of this screen and the opening of
  // the stage screen all happen inside it. The interstitial requested here is for a later revive,
  // so no starlight is paid yet.
  EXPECT_EQ(w.GS().ReviveTimes, 1);
  EXPECT_EQ(w.Count<GameEnd>(), 0);
  EXPECT_EQ(w.Count<GameStage>(), 1);
  EXPECT_EQ(w.ads.Count("Interstitial.Load"), 1);
  EXPECT_EQ(w.PD().AdExp.Value, "0");
}

TEST(GameEnd, PaidRevivesWaitForTheirAdsAndPayStarlight) {
  FlowWorld w;
  w.NewRun();
  struct Case {
    int before;
    const char* event;
    const char* adExp;  // after
  };
  // The number of revives already used picks the ad: an interstitial after 1 or 2, a rewarded
  // video after 3. The starlight adds up over the rows because they share one profile: 0 + 1 = 1,
  // 1 + 1 = 2, 2 + 10 = 12.
  const Case cases[] = {
      {1, R"({"#AdType":"Interstitial", "#AdPos":"Revive"})", "1"},
      {2, R"({"#AdType":"Interstitial", "#AdPos":"Revive"})", "2"},
      {3, R"({"#AdType":"Reward", "#AdPos":"Revive"})", "12"},
  };
  for (const Case& c : cases) {
    w.GS().ReviveTimes = c.before;
    w.ads.autoAnswer = false;  // the test reports for the network
    GameEnd* end = w.OpenEnd();
    ASSERT_TRUE(w.h.Press("ReviveButton"));
    // Several frames pass without a report, which shows that waiting alone grants nothing.
    w.h.Step(3);
    // Requested, not yet loaded: nothing granted.
    EXPECT_EQ(w.GS().ReviveTimes, c.before);
    EXPECT_EQ(w.Live<GameEnd>(), end);
    // The newest ad object is the one this press requested; earlier rows leave theirs in the same
    // lists.
    auto& slot = c.before < 3 ? w.ads.interstitials.back() : w.ads.videos.back();
    slot->ReportLoaded();
    w.h.Step(2);
    EXPECT_EQ(slot->shows, 1) << c.before;
    // An interstitial grants the revive once it has been shown, so it needs no further report. For
    // a video, showing is not enough.
    if (c.before == 3) {
      // The video is on screen; only its reward grants the revive.
      EXPECT_EQ(w.GS().ReviveTimes, 3);
      slot->ReportRewarded();
      w.h.Step(2);
    }
    EXPECT_EQ(w.GS().ReviveTimes, c.before + 1);
    EXPECT_EQ(w.PD().AdExp.Value, c.adExp);
    EXPECT_EQ(w.Count<GameEnd>(), 0);
    EXPECT_EQ(w.Count<GameStage>(), 1);
    ASSERT_FALSE(w.publisher.events.empty());
    EXPECT_EQ(w.publisher.events.back(),
              std::make_pair(std::string("#WatchAd"), std::string(c.event)));
    // The revive opened a stage screen; it is removed so that the next row again counts exactly
    // one.
    w.h.rt.Destroy(w.Live<GameStage>()->Object());
    w.h.Step();
  }
}

TEST(GameEnd, OneRevivePerScreenEvenWhenBothAdsReportAtOnce) {
  FlowWorld w;
  w.NewRun();
  w.GS().ReviveTimes = 2;
  // A video from earlier already reports its reward; an interstitial is loaded.
  auto& video = w.RA->Flags();
  // With two revives used, the interstitial is the ad that counts. Once it lifts the count to 3, a
  // video would be next, and this reward flag is already waiting for it.
  video.isLoaded = video.isReward = true;
  w.IA->LoadInterstitialAd();
  w.h.Step(2);
  // The fake network answers by itself here, so two frames are enough to load. Without a ready
  // interstitial the two ads would not coincide.
  ASSERT_TRUE(w.IA->CanShow);
  // Opening the world may already have published events, so only the increase is compared.
  const size_t events = w.publisher.events.size();

  w.OpenEnd()->DoRevive();
  w.h.Step(3);
  // A second grant would show here as 4 revives, or below as another stage screen, 11 starlight
  // instead of 1, or two new events.
  EXPECT_EQ(w.GS().ReviveTimes, 3);
  EXPECT_EQ(w.Count<GameStage>(), 1);
  EXPECT_EQ(w.PD().AdExp.Value, "1");
  EXPECT_EQ(w.publisher.events.size(), events + 1);
}

TEST(GameEnd, AVideoClosedEarlyKeepsWaitingAndCloseStillWorks) {
  FlowWorld w;
  w.NewRun();
  w.GS().ReviveTimes = 3;
  w.ads.autoAnswer = false;
  GameEnd* end = w.OpenEnd();
  end->DoRevive();
  w.h.Step();
  w.ads.videos.back()->ReportLoaded();
  w.h.Step(2);
  // The video must really be on screen before it is closed, or the test would only cover an ad
  // that never started.
  ASSERT_TRUE(end->StartShow);
  w.ads.videos.back()->ReportClosed();
  // Closing without a reward neither grants the revive nor shuts the screen, even after 30 more
  // frames; the player can still leave by the close button.
  w.h.Step(30);
  EXPECT_EQ(w.Live<GameEnd>(), end);
  EXPECT_EQ(w.GS().ReviveTimes, 3);
  ASSERT_TRUE(w.h.Press("CloseButton"));
  EXPECT_EQ(w.Count<GameEnd>(), 0);
  EXPECT_FALSE(w.DM->Gaming);
}

TEST(GameEnd, AdsOffLeavesOnlyTheFreeReviveAndFivePresses) {
  FlowWorld w(/*adsOff=*/true);
  w.NewRun();
  // The free revive is spent, so the next one would need an ad, and this mode has none.
  w.GS().ReviveTimes = 1;
  GameEnd* end = w.OpenEnd();
  EXPECT_TRUE(end->TestMode);
  EXPECT_EQ(end->Tips->text, "第1次复活免费\n下载正式版体验更多->");
  // Each of the five presses is accepted but grants nothing; after the fifth the button is off.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(w.h.Press("ReviveButton")) << i;
  EXPECT_FALSE(end->ReviveButton->interactable);
  w.h.Step(30);
  EXPECT_EQ(w.GS().ReviveTimes, 1);
  EXPECT_EQ(w.Live<GameEnd>(), end);
  EXPECT_EQ(w.ads.Count("Interstitial"), 0);
}

TEST(GameEnd, CloseBooksTheRunAtTheThresholds) {
  struct Case {
    std::string score;
    std::string highest;  // before
    bool posted;
    bool summary;
    std::string highestAfter;
  };
  // Both limits are exclusive: 100 sends no summary but 101 does, and 50000 is not posted to the
  // leaderboard but 50001 is. The best score is a separate matter: 70000 is posted although the
  // stored best of 90000 stays.
  const Case cases[] = {
      {"100", "0", false, false, "100"},       {"101", "0", false, true, "101"},
      {"50000", "0", false, true, "50000"},    {"50001", "0", true, true, "50001"},
      {"60000", "60000", true, true, "60000"},  // equal to the best: unchanged
      {"70000", "90000", true, true, "90000"},
  };
  for (const Case& c : cases) {
    // A fresh world for each row, because the cloud calls are counted from zero and the last event
    // must come from this run.
    FlowWorld w;
    w.NewRun();
    w.PD().HighestScore.Value = c.highest;
    w.GS().Score.Value = c.score;
    w.GS().Money.Value = "250";
    w.GS().TotalTime = 0.5f;
    w.OpenEnd();
    ASSERT_TRUE(w.h.Press("CloseButton"));
    w.h.Step(3);
    SCOPED_TRACE(c.score);
    EXPECT_EQ(w.cloud.Count("UpdateStatistic"), c.posted ? 1 : 0);
    EXPECT_EQ(w.PD().HighestScore.Value, c.highestAfter);
    // The run's 250 is added to the 500 the profile already held, not written over it.
    EXPECT_EQ(w.PD().Money.Value, "750");
    // A run without a summary may leave the list empty, so that is tested before the last event is
    // read.
    const bool sent = !w.publisher.events.empty() && w.publisher.events.back().first == "#PlayGame";
    EXPECT_EQ(sent, c.summary);
    if (c.score == "101") {
      EXPECT_EQ(w.publisher.events.back().second,
                R"({"#Score":"101", "#Time":"0.50", "#Revive":"0"})");
    }
    // AddExp saved the profile with the booked values.
    const eng::CloudObject* stored = w.cloud.Object("PlayerData", w.DM->PlayerDataObjectId);
    ASSERT_NE(stored, nullptr);
    // The numbers are stored as text; std::get throws if the field holds another type, which fails
    // the test too.
    EXPECT_EQ(std::get<std::string>(*stored->Get("HighestScore")), c.highestAfter);
    EXPECT_EQ(std::get<std::string>(*stored->Get("Money")), "750");
    EXPECT_FALSE(w.DM->Gaming);
    EXPECT_EQ(w.Count<GameEnd>(), 0);
  }
}
