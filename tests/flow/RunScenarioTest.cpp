// A whole run on the real local services: a stage, a death, all four revives (free, two
// interstitials, a rewarded video), and the close; then the stored profile, the leaderboard
// and the analytics file, and the profile again after a restart.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "flow/LocalWorld.h"
#include "platform/format.h"
#include "support/Await.h"
#include "support/TempDir.h"

namespace {

struct PlayedRun {
  LocalWorld& w;
  DataManager& DM;
  GameStat& GS;

  explicit PlayedRun(LocalWorld& world) : w(world), DM(*world.DM), GS(*world.DM->GS) {}

  template <class T>
  T* Live() {
    auto all = w.canvas->GetAllInChildren<T>();
    return all.empty() ? nullptr : all.front();
  }
  bool Press(const std::string& name) { return w.h.Press(name); }

  // A stage reward screen is open: take a reward and play on.
  void ChooseAndGoOn(const std::string& cell) {
    ASSERT_NE(Live<GameStage>(), nullptr);
    ASSERT_TRUE(Press(cell));
    ASSERT_TRUE(Press("ConfirmButton"));
    ASSERT_NE(Live<GameControl>(), nullptr);
  }
  // A block reaches the player.
  void Die() {
    ASSERT_NE(Live<GameControl>(), nullptr);
    Live<GameControl>()->EndGame();
    w.Step();
    ASSERT_NE(Live<GameEnd>(), nullptr);
  }
  // Presses revive, waits for the stage screen, closes the ad on top of it (if any).
  void Revive(const char* adScreen) {
    const int before = GS.ReviveTimes;
    ASSERT_TRUE(Press("ReviveButton"));
    ASSERT_TRUE(w.StepUntil([&] { return Live<GameStage>() != nullptr; }));
    EXPECT_EQ(GS.ReviveTimes, before + 1);
    if (adScreen) {
      ASSERT_NE(w.h.rt.Find(adScreen), nullptr) << adScreen;
      ASSERT_TRUE(Press("AdClose"));
    }
  }
};

std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

}  // namespace

TEST(RunScenario, AWholeRunWithEveryReviveIsBookedAndSurvivesARestart) {
  TempDir dir;
  std::string summary;
  {
    LocalWorld w(dir.str());
    w.SignIn();
    ASSERT_TRUE(w.Start());
    PlayedRun run(w);

    // The start button's road, then the first field.
    run.DM.NewGame();
    run.DM.Gaming = true;
    w.h.rt.Spawn(*w.h.rt.LoadTemplate("Prefabs/GameField"), w.canvas);
    w.Step();

    // The goal: the stage screen replaces the field.
    run.GS.Score.Value = "100";
    ASSERT_TRUE(w.StepUntil([&] { return run.Live<GameStage>() != nullptr; }));
    EXPECT_EQ(run.GS.StageTimes, 1);
    EXPECT_EQ(run.Live<GameControl>(), nullptr);
    run.GS.CurR.Damage.Value = "100";
    run.ChooseAndGoOn("Reward1");
    EXPECT_TRUE(run.GS.CurR.Damage.Compare("129"));  // × 1.3 to 1.5

    // Play on, then die; every revive kind in turn.
    run.GS.Score.Value = "1234567";
    run.GS.Money.Value = "4321";
    run.Die();
    run.Revive(nullptr);  // free
    run.ChooseAndGoOn("Reward3");
    run.Die();
    run.Revive("AdInterstitial");
    run.ChooseAndGoOn("Reward2");
    run.Die();
    run.Revive("AdInterstitial");
    run.ChooseAndGoOn("Reward2");
    run.Die();
    run.Revive("AdRewardVideo");  // granted once the countdown has paid
    run.ChooseAndGoOn("Reward1");
    run.Die();

    // No revive left: close and book the run.
    GameEnd* end = run.Live<GameEnd>();
    EXPECT_EQ(end->Revive->text, "4 / 4");
    EXPECT_FALSE(end->ReviveButton->interactable);
    summary = "{\"#Score\":\"1234567\", \"#Time\":\"" + eng::FormatFixed(run.GS.TotalTime, 2) +
              "\", \"#Revive\":\"4\"}";
    ASSERT_TRUE(run.Press("CloseButton"));
    EXPECT_FALSE(run.DM.Gaming);
    EXPECT_EQ(run.Live<GameEnd>(), nullptr);
    w.Step(5);
    w.svc->Platform().WaitIdle();

    // The profile in memory and in the store: 7 score digits give 70 experience, one level.
    PlayerData& PD = *run.DM.PD;
    EXPECT_EQ(PD.HighestScore.Value, "1234567");
    EXPECT_EQ(PD.Money.Value, "4821");
    EXPECT_EQ(PD.AdExp.Value, "12");
    EXPECT_EQ(PD.Level, 2);
    EXPECT_EQ(PD.Exp.Value, "55");
    auto fetched = w.svc->Store().FetchObject("PlayerData", run.DM.PlayerDataObjectId);
    w.svc->Store().WaitIdle();
    auto stored = Answer(fetched);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(std::get<std::string>(*stored->Get("HighestScore")), "1234567");
    EXPECT_EQ(std::get<std::string>(*stored->Get("Money")), "4821");
    EXPECT_EQ(std::get<std::string>(*stored->Get("AdExp")), "12");
    EXPECT_EQ(std::get<std::string>(*stored->Get("Exp")), "55");
    EXPECT_EQ(std::get<int32_t>(*stored->Get("Level")), 2);

    // The leaderboard holds the encoded score.
    auto rows = w.svc->Store().GetResults("DailyScore", -1, 0, 13, {"username"});
    w.svc->Store().WaitIdle();
    auto board = Answer(rows);
    ASSERT_TRUE(board.ok());
    ASSERT_EQ(board->size(), 1u);
    EXPECT_DOUBLE_EQ(board.value()[0].value, 2.12345);
    EXPECT_EQ(std::get<std::string>(board.value()[0].userKeys.at("username")), "小明");
  }

  // The analytics file: the three paid revives and the run summary, in order.
  std::vector<std::pair<std::string, std::string>> events;
  for (const nlohmann::json& line : ReadLines(dir.str() + "/analytics.jsonl")) {
    const std::string properties = line.at("properties");
    if (properties.find("Revive") != std::string::npos || line.at("name") == "#PlayGame")
      events.emplace_back(line.at("name"), properties);
  }
  const std::string interstitial = R"({"#AdType":"Interstitial", "#AdPos":"Revive"})";
  const std::string video = R"({"#AdType":"Reward", "#AdPos":"Revive"})";
  const std::vector<std::pair<std::string, std::string>> expected{{"#WatchAd", interstitial},
                                                                  {"#WatchAd", interstitial},
                                                                  {"#WatchAd", video},
                                                                  {"#PlayGame", summary}};
  EXPECT_EQ(events, expected);

  // A restart reads the booked profile back.
  LocalWorld w(dir.str());
  ASSERT_TRUE(w.Start());
  EXPECT_EQ(w.DM->PD->HighestScore.Value, "1234567");
  EXPECT_EQ(w.DM->PD->Money.Value, "4821");
  EXPECT_EQ(w.DM->PD->AdExp.Value, "12");
  EXPECT_EQ(w.DM->PD->Level, 2);
}
