// The hub's cloud side on the real SQLite store in a temporary data folder: a profile and its
// leaderboard row survive a restart, and a delayed save never lands over a later one.
#include <gtest/gtest.h>

#include "flow/LocalWorld.h"
#include "services/FaultPlan.h"
#include "support/Await.h"
#include "support/TempDir.h"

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
  services::FaultPlan plan;
  // Call 1 creates the new player's object; call 2, the first profile save, is held back.
  plan.Add({services::FaultRule::Action::Delay, "SaveObject", 2, 1, 20});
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

// Two games on one data folder share one profile in the local store. A save that meets the
// other game's joins it: counters add both games' changes (including souls earned while the
// save was under way), levels and the best score take the larger, and each hub then holds the
// joined profile.
TEST(CloudStore, TwoGamesOnOneFolderJoinTheirSaves) {
  TempDir dir;
  LocalWorld a(dir.str());
  a.SignIn();
  ASSERT_TRUE(a.Start());
  LocalWorld b(dir.str());  // the same account, the same cloud.db
  ASSERT_TRUE(b.Start());
  ASSERT_EQ(a.DM->PlayerDataObjectId, b.DM->PlayerDataObjectId);
  PlayerData& A = *a.DM->PD;
  PlayerData& B = *b.DM->PD;
  ASSERT_EQ(A.Money.Value, "500");
  ASSERT_EQ(B.Money.Value, "500");

  A.Money.Value = "800";  // +300
  A.Level = 3;
  A.HighestScore.Value = "90000";
  A.T[2].Level = 4;
  a.DM->PlayerDataUpload();
  a.DM->TalentDataUpload();
  a.Step(3);

  B.Money.Value = "300";  // -200: a talent bought
  B.Exp.Value = "40";
  B.Level = 2;
  B.HighestScore.Value = "120000";
  B.T[1].Level = 1;
  B.CurRobotId = 2;
  b.DM->PlayerDataUpload();
  b.DM->TalentDataUpload();
  B.Money.Add("25");  // earned while the save is under way
  ASSERT_TRUE(b.StepUntil([&] { return B.Money.Value == "625"; }, 30)) << B.Money.Value;
  b.Step(3);
  EXPECT_EQ(B.Level, 3);
  EXPECT_EQ(B.HighestScore.Value, "120000");
  EXPECT_EQ(B.T[1].Level, 1);
  EXPECT_EQ(B.T[2].Level, 4);
  EXPECT_EQ(B.CurRobotId, 2);
  EXPECT_TRUE(b.h.rt.Logger().Contains("was saved by another game"));

  eng::CloudObject stored = StoredProfile(b);
  EXPECT_EQ(std::get<std::string>(*stored.Get("Money")), "625");
  EXPECT_EQ(std::get<std::string>(*stored.Get("Exp")), "40");
  EXPECT_EQ(std::get<int32_t>(*stored.Get("Level")), 3);
  EXPECT_EQ(std::get<std::string>(*stored.Get("HighestScore")), "120000");
  const auto& talents = std::get<std::vector<int32_t>>(*stored.Get("TalentLevel"));
  EXPECT_EQ(talents[0], 1);
  EXPECT_EQ(talents[1], 4);

  // Game A's next save meets B's: it takes B's changes on top of its own.
  A.Money.Add("10");
  a.DM->PlayerDataUpload();
  ASSERT_TRUE(a.StepUntil([&] { return A.Money.Value == "635"; }, 30)) << A.Money.Value;
  a.Step(3);
  EXPECT_EQ(A.HighestScore.Value, "120000");
  EXPECT_EQ(A.Exp.Value, "40");
  EXPECT_EQ(A.T[1].Level, 1);
  EXPECT_EQ(A.CurRobotId, 1);  // ours
  EXPECT_EQ(std::get<std::string>(*StoredProfile(a).Get("Money")), "635");
  EXPECT_EQ(a.DM->SaveError, 0);
  EXPECT_EQ(b.DM->SaveError, 0);
}
