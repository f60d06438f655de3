// The hub's cloud side on the real SQLite store in a temporary data folder: a profile and its
// leaderboard row survive a restart, and a delayed save never lands over a later one.
#include <gtest/gtest.h>

#include "flow/LocalWorld.h"
#include "services/FaultPlan.h"
#include "services/TempDir.h"

namespace {

eng::CloudObject StoredProfile(LocalWorld& w) {
  auto fetched = w.svc->Store().FetchObject("PlayerData", w.DM->PlayerDataObjectId);
  w.svc->Store().WaitIdle();
  auto result = Answer(fetched);
  EXPECT_TRUE(result.ok()) << result.error().message;
  return result.ok() ? result.value() : eng::CloudObject{};
}

}  // namespace

TEST(CloudStore, AProfileAndItsLeaderboardRowSurviveARestart) {
  TempDir dir;
  const std::string souls = "123456789012345678901234567890";
  std::string objectId;
  {
    LocalWorld w(dir.str());
    w.SignIn();
    ASSERT_TRUE(w.Start());
    EXPECT_TRUE(w.h.rt.Logger().Contains("Create New Object"));
    PlayerData& PD = *w.DM->PD;
    PD.Money.Value = souls;
    PD.Level = 7;
    PD.AdExp.Value = "12";
    PD.HighestScore.Value = "987654";
    PD.T[3].Level = 5;
    w.DM->MyRegister->HasRegistered = 2;
    w.DM->PlayerDataUpload();
    w.DM->TalentDataUpload();
    MyNumber score;
    score.Value = "987654";
    w.DM->ScoreUpload(score);
    w.Step(5);
    objectId = w.DM->PlayerDataObjectId;
  }
  // A new runtime on the same data folder: the account and the session are remembered.
  LocalWorld w(dir.str());
  ASSERT_TRUE(w.Start());
  EXPECT_TRUE(w.h.rt.Logger().Contains("Read Object"));
  EXPECT_EQ(w.DM->PlayerDataObjectId, objectId);
  PlayerData& PD = *w.DM->PD;
  EXPECT_EQ(PD.Money.Value, souls);
  EXPECT_EQ(PD.Level, 7);
  EXPECT_EQ(PD.AdExp.Value, "12");
  EXPECT_EQ(PD.HighestScore.Value, "987654");
  EXPECT_EQ(PD.T[3].Level, 5);
  EXPECT_EQ(PD.T[4].Level, 0);
  EXPECT_EQ(w.DM->MyRegister->HasRegistered, 2);

  w.DM->GetRank();
  ASSERT_TRUE(w.StepUntil([&] { return w.DM->GetRankSucceed; }));
  EXPECT_EQ(w.DM->MyRankings[0]->Name, "小明");
  EXPECT_EQ(w.DM->MyRankings[0]->Score.Value, "987650");
  EXPECT_FALSE(w.DM->MyRankings[1]->A);
  EXPECT_EQ(w.DM->PlayerRanking->Id, 1);
  EXPECT_EQ(w.DM->PlayerRanking->Score.Value, "987650");
}

TEST(CloudStore, ADelayedSaveNeverLandsOverALaterOne) {
  TempDir dir;
  eng::FaultPlan plan;
  // Call 1 creates the new player's object; call 2, the first profile save, is held back.
  plan.Add({eng::FaultRule::Action::Delay, "SaveObject", 2, 1, 20});
  LocalWorld w(dir.str(), plan);
  w.SignIn();
  ASSERT_TRUE(w.Start());
  PlayerData& PD = *w.DM->PD;
  PD.Money.Value = "1000";
  w.DM->PlayerDataUpload();
  PD.Money.Value = "2000";
  PD.T[1].Level = 3;
  w.DM->PlayerDataUpload();
  w.DM->TalentDataUpload();
  w.Step(5);
  EXPECT_EQ(StoredProfile(w).Get("Money"), nullptr);  // the first save is still held back
  w.Step(40);
  const eng::CloudObject stored = StoredProfile(w);
  EXPECT_EQ(std::get<std::string>(*stored.Get("Money")), "2000");
  EXPECT_EQ(std::get<std::vector<int32_t>>(*stored.Get("TalentLevel"))[0], 3);
}
