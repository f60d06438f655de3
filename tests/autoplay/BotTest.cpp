// The bot plays the real game headless, from the login scene, through the UI only.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "autoplay/HeadlessSession.h"
#include "data/DataManager.h"
#include "platform/ui.h"
#include "support/Harness.h"

namespace {

// Short runs: the bot ends each run on purpose after `seconds` of game time.
autoplay::SessionConfig Quick(int runs, uint64_t seed, float seconds) {
  autoplay::SessionConfig c;
  c.bot.runs = runs;
  c.bot.maxRunSeconds = seconds;
  c.seed = seed;
#ifdef SB_ASSETS_DIR
  c.assetsDir = SB_ASSETS_DIR;
#endif
  c.settings.simulatedAds.latencySeconds = 0.5f;
  c.settings.simulatedAds.rewardVideoSeconds = 2;
  c.maxFrames = 60 * 60 * 20;  // twenty minutes of game time at most
  return c;
}

std::vector<std::string> Lines(autoplay::SessionConfig c) {
  autoplay::HeadlessSession s(std::move(c));
  std::vector<std::string> lines;
  s.Play([&](const autoplay::RunReport& r) { lines.push_back(r.ToJson()); });
  EXPECT_FALSE(s.Player().Stuck()) << s.Player().Doing();
  return lines;
}

TEST(Bot, PlaysSeveralRunsWithScoreAndBooksThem) {
  autoplay::SessionConfig c = Quick(3, 11, 40);
  ASSERT_TRUE(c.bot.ParseDifficulty("0.5,0.25,4"));
  autoplay::HeadlessSession s(c);
  std::vector<autoplay::RunReport> runs;
  EXPECT_EQ(s.Play([&](const autoplay::RunReport& r) { runs.push_back(r); }), 3);
  ASSERT_FALSE(s.Player().Stuck()) << s.Player().Doing();
  ASSERT_EQ(runs.size(), 3u);
  int expBefore = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const autoplay::RunReport& r = runs[i];
    EXPECT_EQ(r.run, static_cast<int>(i) + 1);
    EXPECT_NE(r.score, "0") << "run " << r.run;
    EXPECT_EQ(r.score.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_GE(r.time, 40.0);
    EXPECT_GT(r.frames, static_cast<int64_t>(r.time * 60));  // menus and screens count too
    EXPECT_EQ(r.revives, 0);  // past its time limit a run is not revived
    // Every run's experience is booked: level and experience never go back.
    const int progress = r.level * 1000000 + std::stoi(r.exp);
    EXPECT_GT(progress, expBefore);
    expBefore = progress;
  }
  // The difficulty screen was dialled through its buttons.
  DataManager* dm = s.Rt().Find("Canvas")->Get<DataManager>();
  EXPECT_FLOAT_EQ(dm->D->BlockSpawnRate, 0.5f);
  EXPECT_FLOAT_EQ(dm->D->BlockMultipleRate, 0.25f);
  EXPECT_FLOAT_EQ(dm->D->BlockIni, 4);
  // The day's sign-in and the talents were bought with the souls.
  EXPECT_EQ(dm->MyRegister->HasRegistered, 3);
  int levels = 0;
  for (int i = 1; i <= 9; ++i) levels += dm->PD->T[i].Level;
  EXPECT_GT(levels, 0);
  // The report's books: the new player's 500 souls, every sign-in reward and run payout in,
  // every talent price out, equal to the souls held after each run; one price per level.
  long long books = 500;
  size_t prices = 0;
  for (const autoplay::RunReport& r : runs) {
    for (const std::string& s : r.signinSouls) books += std::stoll(s);
    for (const std::string& s : r.talentPrices) books -= std::stoll(s);
    books += std::stoll(r.souls);
    prices += r.talentPrices.size();
    EXPECT_EQ(std::to_string(books), r.money) << "run " << r.run;
    EXPECT_EQ(r.unexplained, 0);
    EXPECT_EQ(r.profileLoads, 1);
  }
  EXPECT_EQ(runs[0].signinSouls.size(), 3u);
  EXPECT_EQ(prices, static_cast<size_t>(levels));
  EXPECT_EQ(dm->PD->Money.Value, runs.back().money);
}

// The bot skips the overlay while nothing on it can be closed and nothing in the tree changed;
// a panel that opens later, or whose close button becomes pressable, must still be closed.
TEST(Bot, ClosesAPanelThatOpensOnTheOverlayAfterQuietFrames) {
  for (const bool switchedOn : {true, false}) {
    SCOPED_TRACE(switchedOn ? "panel switched on" : "button made pressable");
    Harness h;
    h.rt.Overlay().AddChild("AdBanner").SetSize({1080, 150});
    h.rt.Overlay().AddChild("Clock").AddChild("Time").Add<eng::Text>().text = "12:00";
    eng::GameObject& panel = h.rt.Overlay().AddChild("Notice");
    eng::GameObject& close = panel.AddChild("CloseButton");
    close.SetSize({100, 100});
    eng::Button& button = close.Add<eng::Button>();
    if (switchedOn)
      panel.SetActive(false);
    else
      button.interactable = false;
    autoplay::Bot bot(autoplay::BotConfig{});
    for (int i = 0; i < 10; ++i) {
      bot.Drive(h.rt);
      h.Step();
      EXPECT_EQ(bot.Doing(), "") << "frame " << i;
    }
    if (switchedOn)
      panel.SetActive(true);
    else
      button.interactable = true;
    bot.Drive(h.rt);
    EXPECT_EQ(bot.Doing(), "click CloseButton");
  }
}

TEST(Bot, SameSeedSameReportOtherSeedOtherReport) {
  const std::vector<std::string> a = Lines(Quick(2, 5, 25));
  const std::vector<std::string> b = Lines(Quick(2, 5, 25));
  const std::vector<std::string> c = Lines(Quick(2, 6, 25));
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

// Effects only show: with them on and off a seed plays the same runs, while the goal and death
// moments did show with them on (and only then).
TEST(Bot, EffectsOnAndOffPlayTheSameRuns) {
  std::vector<std::string> lines[2];
  int shown[2] = {0, 0};
  for (int on : {1, 0}) {
    autoplay::SessionConfig c = Quick(2, 3, 120);
    c.settings.effectsEnabled = on == 1;
    autoplay::HeadlessSession s(c);
    s.Player().OnReport([&](const autoplay::RunReport& r) { lines[on].push_back(r.ToJson()); });
    for (int64_t f = 0; !s.Player().Done() && f < c.maxFrames; ++f) {
      s.Frame();
      for (const char* moment : {"GoalFx", "DeathFx"})
        if (eng::GameObject* o = s.Rt().Find(moment); o && o->Active()) ++shown[on];
    }
    EXPECT_FALSE(s.Player().Stuck()) << s.Player().Doing();
  }
  ASSERT_EQ(lines[1].size(), 2u);
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_GT(shown[1], 0);
  EXPECT_EQ(shown[0], 0);
}

TEST(Bot, TakesEveryReviveTheAdsAllow) {
  // Full revives: the free one, two interstitials and a rewarded video, then the run is booked.
  autoplay::SessionConfig c = Quick(1, 3, 3600);
  c.bot.buyTalents = false;
  autoplay::HeadlessSession s(c);
  ASSERT_EQ(s.Play(), 1);
  EXPECT_EQ(s.Player().Reports()[0].revives, 4);
  EXPECT_TRUE(s.Rt().Logger().Contains("\"#AdType\":\"Reward\", \"#AdPos\":\"Revive\""));
}

TEST(Bot, WithAdsOffTakesOnlyTheFreeRevive) {
  autoplay::SessionConfig c = Quick(1, 3, 3600);
  c.bot.buyTalents = false;
  c.bot.signIn = false;
  c.settings.adsTestMode = true;
  autoplay::HeadlessSession s(c);
  ASSERT_EQ(s.Play(), 1);
  EXPECT_EQ(s.Player().Reports()[0].revives, 1);
}

TEST(RunReport, OneJsonObjectWithEveryField) {
  autoplay::RunReport r;
  r.run = 2;
  r.score = "0";
  r.stages = 3;
  r.revives = 4;
  r.time = 12.3456;
  r.souls = "17";
  r.level = 5;
  r.exp = "40";
  r.frames = 999;
  r.difficulty = "0.25,3,16384";
  r.superMode = true;
  r.signinSouls = {"30", "120"};
  r.money = "1234";
  r.profileLoads = 1;
  const std::string line = r.ToJson();
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const nlohmann::json j = nlohmann::json::parse(line);
  EXPECT_EQ(j["run"], 2);
  EXPECT_EQ(j["score"], "0");
  EXPECT_EQ(j["score_digits"], 1);
  EXPECT_EQ(j["stages"], 3);
  EXPECT_EQ(j["revives"], 4);
  EXPECT_DOUBLE_EQ(j["time"].get<double>(), 12.346);
  EXPECT_EQ(j["souls"], "17");
  EXPECT_EQ(j["level"], 5);
  EXPECT_EQ(j["exp"], "40");
  EXPECT_EQ(j["frames"], 999);
  EXPECT_EQ(j["difficulty"], "0.25,3,16384");
  EXPECT_EQ(j["super"], true);
  EXPECT_EQ(j["signin_souls"], nlohmann::json::array({"30", "120"}));
  EXPECT_EQ(j["talent_prices"], nlohmann::json::array());
  EXPECT_EQ(j["money"], "1234");
  EXPECT_EQ(j["profile_loads"], 1);
  EXPECT_EQ(j["unexplained"], 0);
  r.score = std::string(70, '9');
  EXPECT_EQ(nlohmann::json::parse(r.ToJson())["score_digits"], 70);
}

TEST(BotConfig, DifficultyText) {
  autoplay::BotConfig c;
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case& k : {Case{"0,0,0", true}, Case{"3,3,16384", true}, Case{"0.25,1.5,8", true},
                        Case{"1,2", false}, Case{"1,2,3,4", false}, Case{"4,0,0", false},
                        Case{"a,b,c", false}, Case{"0,0,20000", false}}) {
    autoplay::BotConfig probe;
    EXPECT_EQ(probe.ParseDifficulty(k.text), k.ok) << k.text;
    if (k.ok) {
      EXPECT_EQ(probe.DifficultyText(), k.text);
    }
  }
  EXPECT_EQ(c.DifficultyText(), "0,0,0");
}

}  // namespace
