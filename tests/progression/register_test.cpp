/*
 * Checks the daily sign-in screen, which pays three rewards in turn: a free one, one for an
 * interstitial and one for a rewarded video. HasRegistered counts the rewards taken and so selects
 * the next one, while RegisterTime tells whether that count belongs to today. SignIn fixes the
 * clock, writes both values into the data manager and then opens the screen. Claims go through the
 * real button, and the tests follow the effect on money, starlight, saves and reported events.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/ui.h"
#include "progression/RegisterManager.h"
#include "support/MenuWorld.h"

namespace {

// Serves both as the clock's fixed time and as the default day of the last sign-in, so the count
// given to Open stays valid unless a test passes another day.
const eng::DateTime kToday{2024, 5, 20, 12, 0, 0};

// The sign-in screen on 2024.05.20, with the day's state set before it opens.
struct SignIn {
  MenuWorld w;
  eng::GameObject* screen = nullptr;
  RegisterManager* rm = nullptr;

  explicit SignIn(MenuWorld::Options o = {.ads = true}) : w(o) {
    // Set before Ready, so start-up already runs on the fixed date.
    eng::SetClockSource(w.h.rt, [] { return kToday; });
    w.Ready();
  }
  // The level and the sign-in state have to be written before the screen opens. taken runs from 0
  // (nothing claimed) to 3 (the day is done).
  void Open(int level, int taken, eng::DateTime day = kToday) {
    w.PD().Level = level;
    w.DM->MyRegister->HasRegistered = taken;
    w.DM->MyRegister->RegisterTime = day;
    screen = w.Open("Prefabs/RegisterShow");
    rm = screen->Get<RegisterManager>();
    w.h.Step();
  }
  void Claim() { ASSERT_TRUE(w.h.Press(rm->B->Object())); }
  // Counts the events whose payload contains the fragment.
  int Events(const std::string& fragment) const {
    int n = 0;
    for (const auto& e : w.publisher.events)
      if (e.second.find(fragment) != std::string::npos) ++n;
    return n;
  }
};

// Souls are the level's base amount times 1, 4 or 30: level 2 has a base of 210, so 840 and 6300.
// The extra starlight of 0, 3 or 25 does not depend on the level. A null text means that the
// wording is not compared.
TEST(RegisterManager, TiersByLevel) {
  const struct {
    int level, tier;
    const char *souls, *starlight, *text;
  } cases[] = {
      {1, 0, "30", "0", "当日登陆登录免费\n领取1倍奖励\n灵魂:3.00^E1"},
      {1, 1, "120", "3", "观看插屏广告\n领取4倍奖励\n灵魂:1.20^E2\n额外星辉:3.00^E0"},
      {1, 2, "900", "25", "观看激励视频\n领取30倍奖励\n灵魂:9.00^E2\n额外星辉:2.50^E1"},
      {2, 0, "210", "0", nullptr},
      {2, 1, "840", "3", nullptr},
      {2, 2, "6300", "25", nullptr},
      {10, 0, "18930", "0", nullptr},
      {10, 1, "75720", "3", nullptr},
      {10, 2, "567900", "25", nullptr},
  };
  for (const auto& c : cases) {
    SignIn s;
    s.Open(c.level, c.tier);
    EXPECT_EQ(s.rm->Money.Value, c.souls) << "level " << c.level << " tier " << c.tier;
    EXPECT_EQ(s.rm->AdExp.Value, c.starlight);
    if (c.text) {
      EXPECT_EQ(s.rm->RewardText->text, c.text);
    }
    EXPECT_EQ(s.rm->DateText->text, "2024.05.20");
    EXPECT_TRUE(s.rm->B->interactable);
  }
}

TEST(RegisterManager, NewCalendarDayInEitherDirection) {
  const struct {
    eng::DateTime stored;
    int expect;
  } cases[] = {
      {{2024, 5, 19, 23, 59, 0}, 0},  // yesterday
      {{2025, 5, 20, 8, 0, 0}, 0},    // a year ahead (clock turned back)
      {{2024, 4, 20, 8, 0, 0}, 0},    // same day, other month
      {{2024, 5, 20, 0, 1, 0}, 2},    // earlier today: the count stays
  };
  for (const auto& c : cases) {
    SignIn s;
    // Two rewards are already taken, so a new day shows as a drop to 0 and the same day as an
    // unchanged 2.
    s.Open(1, 2, c.stored);
    EXPECT_EQ(s.w.DM->MyRegister->HasRegistered, c.expect) << s.rm->DateText->text;
    if (c.expect == 0) {
      // A reset also moves the stored time to now; otherwise the next opening would count as a new
      // day again.
      EXPECT_EQ(s.w.DM->MyRegister->RegisterTime, kToday);
      EXPECT_EQ(s.rm->DateText->text, "2024.05.20");
    }
  }
}

TEST(RegisterManager, AFullDayIsDone) {
  SignIn s;
  s.Open(3, 3);
  EXPECT_EQ(s.rm->RewardText->text, "今日签到完毕\n提升等级增加奖励~");
  EXPECT_FALSE(s.rm->B->interactable);
}

TEST(RegisterManager, ThreeTiersInADay) {
  SignIn s;
  s.Open(1, 0);
  PlayerData& PD = s.w.PD();
  const int saves = s.w.cloud.Count("SaveObject");

  s.Claim();  // free
  // A new player's 500 souls plus the free 30. The later rewards add 120 and then 900, giving 650
  // and 1550.
  EXPECT_EQ(PD.Money.Value, "530");
  EXPECT_EQ(s.w.DM->MyRegister->HasRegistered, 1);

  s.Claim();  // interstitial: loads, is shown, pays in that frame
  // The ad needs some frames to load and show, so this waits until the count moves, for at most 30
  // frames.
  for (int i = 0; i < 30 && s.w.DM->MyRegister->HasRegistered == 1; ++i) s.w.h.Step();
  ASSERT_EQ(s.w.DM->MyRegister->HasRegistered, 2);
  EXPECT_EQ(PD.Money.Value, "650");
  EXPECT_EQ(PD.AdExp.Value, "4") << "3 for the tier, 1 for the advertisement";
  EXPECT_EQ(s.Events("\"Interstitial\", \"#AdPos\":\"Register\""), 1);

  s.Claim();  // rewarded video: pays once it reports the reward
  for (int i = 0; i < 60 && s.w.DM->MyRegister->HasRegistered == 2; ++i) s.w.h.Step();
  ASSERT_EQ(s.w.DM->MyRegister->HasRegistered, 3);
  EXPECT_EQ(PD.Money.Value, "1550");
  EXPECT_EQ(PD.AdExp.Value, "39") << "4 + 25 + 10";
  EXPECT_EQ(s.Events("\"Reward\", \"#AdPos\":\"Register\""), 1);
  EXPECT_FALSE(s.rm->B->interactable);
  EXPECT_EQ(s.rm->RewardText->text, "今日签到完毕\n提升等级增加奖励~");

  // Gives saves that are still queued time to reach the cloud before they are counted.
  s.w.h.Step(5);
  EXPECT_EQ(s.w.cloud.Count("SaveObject") - saves, 3) << "one save per reward";
}

TEST(RegisterManager, ThreePressesWithoutAnAdDisableTheButton) {
  SignIn s;
  s.w.ads.fill = false;  // every load answers "no fill"
  s.Open(1, 1);
  for (int press = 1; press <= 3; ++press) {
    // Checked before each press, so the button must survive the first two failures and go dead on
    // the third.
    ASSERT_TRUE(s.rm->B->interactable) << press;
    s.Claim();
    s.w.h.Step(3);
  }
  EXPECT_EQ(s.rm->LoadTime, 3);
  EXPECT_FALSE(s.rm->B->interactable);
  EXPECT_EQ(s.w.DM->MyRegister->HasRegistered, 1);
  // Still the starting amount: a failed load pays nothing and leaves the count at 1.
  EXPECT_EQ(s.w.PD().Money.Value, "500");
}

TEST(RegisterManager, TestModeShowsItsTextAndLoadsNoAd) {
  SignIn s(MenuWorld::Options{.ads = true, .adsTestMode = true});
  s.Open(1, 0);
  EXPECT_EQ(s.rm->RewardText->text,
            "今日已签到一次\n签到奖励不够?\n下载正式版体验更多->\n在论坛内有帖子直达");
  s.Claim();
  EXPECT_EQ(s.w.DM->MyRegister->HasRegistered, 1) << "the free tier still pays";
  // The second claim would be the interstitial reward. The button can be pressed, but the count
  // stays at 1 and no ad is loaded.
  s.Claim();
  s.w.h.Step(10);
  EXPECT_EQ(s.w.DM->MyRegister->HasRegistered, 1);
  EXPECT_TRUE(s.w.ads.interstitials.empty()) << "no advertisement is requested";
}

}  // namespace
