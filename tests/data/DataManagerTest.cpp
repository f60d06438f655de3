// The data hub: start-up with the login and cloud services, sprite discovery, the run reset,
// the weapon, experience.
#include <gtest/gtest.h>

#include "data/DataManager.h"
#include "support/SignedInWorld.h"

namespace {

// "Canvas" with the hub, fake services and only the pictures a test registers.
struct Hub : SignedInWorld {
  DataManager* DM = nullptr;

  // Pictures and the hold flag are set before the component is added, so they are in place
  // whenever start-up reads them. With holdProfile the profile answer waits until the test
  // releases or fails it.
  explicit Hub(const std::vector<std::string>& sprites = {}, bool holdProfile = false) {
    for (const std::string& s : sprites) h.rt.RegisterSprite(s, 32, 32);
    publisher.hold = holdProfile;
    eng::GameObject& canvas = h.rt.CreateRoot("Canvas");
    DM = &canvas.Add<DataManager>();
  }
  // Gives up after 30 frames and returns false, so a stalled start-up fails the caller's assertion
  // instead of hanging. Tests must wait before they use PD, which is null until the profile has
  // loaded.
  bool WaitForData() {
    for (int i = 0; i < 30 && !DM->DataIni; ++i) h.Step();
    return DM->DataIni;
  }
};

// Takes the numbers themselves rather than a count, so that a test can leave gaps: "Pic/Mark/"
// with 1, 2, 4 gives three paths and no "Pic/Mark/3".
std::vector<std::string> Numbered(const std::string& prefix, std::vector<int> ns) {
  std::vector<std::string> out;
  for (int n : ns) out.push_back(prefix + std::to_string(n));
  return out;
}

}  // namespace

TEST(DataManager, StartUpBuildsTheTablesAndBecomesReady) {
  Hub hub(Numbered("Pic/Robot/", {1, 2, 3}));
  DataManager& dm = *hub.DM;
  // Records exist from creation; the profile does not yet.
  ASSERT_NE(dm.GS, nullptr);
  EXPECT_EQ(dm.GS->Score.Value, "");
  EXPECT_EQ(dm.PD, nullptr);
  // Slots 15 and 16 pin the edge of the filled part of the table.
  EXPECT_EQ(dm.MyRankings[15] != nullptr, true);
  EXPECT_EQ(dm.MyRankings[16], nullptr);
  EXPECT_FALSE(dm.DataIni);

  ASSERT_TRUE(hub.WaitForData());
  EXPECT_EQ(dm.nickname, "测试玩家");
  EXPECT_EQ(dm.unionid, "fake-union-id");
  EXPECT_EQ(dm.currentUser.id, "u1");
  EXPECT_TRUE(dm.RobotIni);
  EXPECT_EQ(dm.TotalRobotSpr, 3);
  // The slot index, the Id and the number in the picture path are the same.
  EXPECT_EQ(dm.RS[3].Id, 3);
  ASSERT_NE(dm.PD, nullptr);
  EXPECT_EQ(dm.PD->Money.Value, "500");
  // The first polling frame armed the weapon for the default profile (level 1, robot 1).
  EXPECT_EQ(dm.GS->CurR.Damage.Value, "2");
  EXPECT_EQ(dm.GS->CurR.Spr, dm.RS[1].Spr);
  // Characters 1 to 9 with their names and starlight.
  EXPECT_EQ(dm.C[1].Name, "蓝白条纹");
  EXPECT_EQ(dm.C[1].UnlockNeed.Value, "0");
  EXPECT_EQ(dm.C[9].Name, "机械小妹");
  EXPECT_EQ(dm.C[9].UnlockNeed.Value, "240");
  EXPECT_EQ(dm.C[9].Id, 9);
}

TEST(DataManager, NumberedSpritesStopAtTheFirstGap) {
  struct Case {
    std::vector<int> present;
    // The search starts at 1 and ends at the first missing number, so {1, 2, 4} counts 2 and never
    // reaches 4, while {2, 3} counts 0.
    int expected;
  } cases[] = {{{1, 2, 3, 4, 5}, 5}, {{1, 2, 4}, 2}, {{2, 3}, 0}, {{}, 0}};
  for (const Case& c : cases) {
    auto sprites = Numbered("Pic/Background/", c.present);
    auto marks = Numbered("Pic/Mark/", c.present);
    sprites.insert(sprites.end(), marks.begin(), marks.end());
    // Each case needs its own hub, because pictures are registered in the constructor, ahead of
    // start-up.
    Hub hub(sprites);
    ASSERT_TRUE(hub.WaitForData());
    EXPECT_EQ(hub.DM->TotalBackground, c.expected);
    EXPECT_EQ(hub.DM->TotalMark, c.expected);
    for (int i = 1; i <= c.expected; ++i) {
      // Must be an assertion that ends the test, since the next line dereferences the slot.
      ASSERT_NE(hub.DM->GameFieldBackground[i], nullptr);
      EXPECT_EQ(hub.DM->GameFieldBackground[i]->path, "Pic/Background/" + std::to_string(i));
    }
    // The slot after the last picture and the unused slot 0 both stay null, so a wrong count or a
    // shifted index shows up here.
    EXPECT_EQ(hub.DM->GameFieldBackground[c.expected + 1], nullptr);
    EXPECT_EQ(hub.DM->GameFieldBackground[0], nullptr);
  }
}

TEST(DataManager, AFullSpriteSetNeverRunsPastItsTable) {
  std::vector<int> all;
  // The 25 numbers have no gap, so only the size of the table can end the search.
  for (int i = 1; i <= 25; ++i) all.push_back(i);
  Hub hub(Numbered("Pic/Background/", all));
  ASSERT_TRUE(hub.WaitForData());
  EXPECT_EQ(hub.DM->TotalBackground, 19);  // slots 1..19 of 20
  EXPECT_EQ(hub.DM->GameFieldBackground[19]->path, "Pic/Background/19");
}

TEST(DataManager, WithoutAProfileNameTheLoadNeverStarts) {
  Hub hub({}, /*holdProfile=*/true);
  // Changed before the first frame and before the release, so the answer carries the empty name
  // whichever moment it is read.
  hub.publisher.profile.displayName = "";
  hub.h.Step();
  // A count above zero proves that a request was really waiting; otherwise the checks below would
  // pass without testing anything.
  ASSERT_TRUE(hub.publisher.ReleaseAll() > 0);
  // Leaves the load twenty frames in which it could wrongly start.
  hub.h.Step(20);
  EXPECT_FALSE(hub.DM->PlayerIniStart);
  EXPECT_FALSE(hub.DM->DataIni);
  EXPECT_EQ(hub.DM->PD, nullptr);
}

TEST(DataManager, AFailedProfileRequestStopsStartUpUntilARetry) {
  Hub hub({}, /*holdProfile=*/true);
  hub.h.Step();
  ASSERT_TRUE(hub.publisher.FailNext({7, "network down"}));
  hub.h.Step(10);
  EXPECT_EQ(hub.DM->nickname, "");
  EXPECT_FALSE(hub.DM->PlayerIniStart);
  EXPECT_TRUE(hub.h.rt.Logger().Contains("network down"));
  EXPECT_TRUE(hub.DM->PlayerLoadFailed);  // the menu offers a retry

  // Must come before the retry, or the second request would be held too and WaitForData would run
  // out of frames.
  hub.publisher.hold = false;
  hub.DM->RetryPlayerData();
  // Checked before another frame runs: the retry itself has to clear the flag.
  EXPECT_FALSE(hub.DM->PlayerLoadFailed);
  ASSERT_TRUE(hub.WaitForData());
  EXPECT_FALSE(hub.DM->nickname.empty());
  EXPECT_FALSE(hub.DM->PlayerLoadFailed);
}

TEST(DataManager, NewGameResetsTheRunButKeepsTheGrowthRate) {
  Hub hub;
  ASSERT_TRUE(hub.WaitForData());
  GameStat& gs = *hub.DM->GS;
  // Every value set here differs from what it must be after NewGame, so a field that the reset
  // misses is caught.
  gs.Score.Value = "999";
  gs.MultipleRate.Value = "55";
  gs.Money.Value = "12";
  gs.Goal.Value = "2333";
  gs.TotalTime = 40;
  gs.ReviveTimes = 2;
  gs.StageTimes = 3;
  gs.ObstacleSpeedRate = 1.4f;
  gs.SuperMode = true;
  gs.BlockMultipleRate = 1.2f;
  hub.DM->D->BlockIni = 16;
  hub.DM->NewGame();
  EXPECT_EQ(gs.Score.Value, "0");
  EXPECT_EQ(gs.MultipleRate.Value, "0");
  EXPECT_EQ(gs.Money.Value, "0");
  // The goal restarts at 100, not at zero like the other texts.
  EXPECT_EQ(gs.Goal.Value, "100");
  EXPECT_EQ(gs.TotalTime, 0);
  EXPECT_EQ(gs.ReviveTimes, 0);
  EXPECT_EQ(gs.StageTimes, 0);
  EXPECT_EQ(gs.ObstacleSpeedRate, 1);
  EXPECT_FALSE(gs.SuperMode);
  // The exception among the fields set above: it must come through NewGame unchanged.
  EXPECT_FLOAT_EQ(gs.BlockMultipleRate, 1.2f);
  EXPECT_EQ(hub.DM->D->BlockIni, 0);
}

TEST(DataManager, RefreshRobotFollowsTheLevel) {
  // The expected values fit damage of 1.5 times the level rounded up (level 3: 4.5 gives 5) and
  // speed of 1.45 plus 0.05 per level, held at 3.0 (level 40 would give 3.45). Levels also go
  // down, from 40 to 2, so a refresh that built on the previous result would fail.
  struct Case {
    int level;
    const char* damage;
    float speed;
    int perShoot;
  } cases[] = {{1, "2", 1.5f, 1},  {14, "21", 2.15f, 2}, {28, "42", 2.85f, 3}, {40, "60", 3.0f, 3},
               {2, "3", 1.55f, 1}, {3, "5", 1.6f, 1},    {10, "15", 1.95f, 1}};
  Hub hub;
  ASSERT_TRUE(hub.WaitForData());
  for (const Case& c : cases) {
    hub.DM->PD->Level = c.level;
    hub.DM->RefreshRobot();
    const Robot& r = hub.DM->GS->CurR;
    EXPECT_EQ(r.Damage.Value, c.damage) << "level " << c.level;
    EXPECT_FLOAT_EQ(r.AttackSpeed, c.speed) << "level " << c.level;
    EXPECT_EQ(r.PerShoot, c.perShoot) << "level " << c.level;
  }
}

TEST(DataManager, ARobotOrCharacterIdOutsideItsTableFallsBackToTheFirst) {
  auto sprites = Numbered("Pic/Robot/", {1, 2});
  auto characters = Numbered("Pic/Character/", {1, 2, 3, 4, 5, 6, 7, 8, 9});
  sprites.insert(sprites.end(), characters.begin(), characters.end());
  Hub hub(sprites);
  ASSERT_TRUE(hub.WaitForData());
  // Two robots are registered, so 3 is the first id past the end; 10 plays the same part for the
  // nine characters below.
  for (int bad : {0, 3, -5, 5000}) {
    hub.DM->PD->CurRobotId = bad;
    hub.DM->RefreshRobot();
    EXPECT_EQ(hub.DM->GS->CurR.Spr, hub.DM->RS[1].Spr) << "robot " << bad;
  }
  for (int bad : {0, 10, -5, 5000}) EXPECT_EQ(hub.DM->CharacterOf(bad).Id, 1) << bad;
  EXPECT_EQ(hub.DM->CharacterOf(9).Id, 9);
  EXPECT_TRUE(hub.h.rt.Logger().Contains("robot 5000 is not in the table"));
  EXPECT_TRUE(hub.h.rt.Logger().Contains("character 5000 is not in the table"));
  // A valid id must work again after the fallbacks, so a bad one leaves no lasting effect.
  hub.DM->PD->CurRobotId = 2;
  hub.DM->RefreshRobot();
  EXPECT_EQ(hub.DM->GS->CurR.Spr->path, "Pic/Robot/2");
}

TEST(DataManager, AddExpLevelsUpAtMostOnce) {
  // Level 1 needs 15, and the total must exceed it. The need is then subtracted once: 10 + 6
  // leaves 1, and 1000 leaves 985 even though that is far above the next need.
  struct Case {
    const char* exp;
    const char* amount;
    int level;
    const char* expAfter;
  } cases[] = {
      {"10", "5", 1, "15"},     // equal to the need of 15: no level-up
      {"10", "6", 2, "1"},      // 16 > 15
      {"0", "1000", 2, "985"},  // one level only, however large
  };
  for (const Case& c : cases) {
    Hub hub;
    ASSERT_TRUE(hub.WaitForData());
    PlayerData& pd = *hub.DM->PD;
    pd.Level = 1;
    pd.Exp.Value = c.exp;
    hub.DM->AddExp(c.amount);
    EXPECT_EQ(pd.Level, c.level) << c.exp << " + " << c.amount;
    EXPECT_EQ(pd.Exp.Value, c.expAfter) << c.exp << " + " << c.amount;
  }
  // The next call can level up once more: 985 > 55 at level 2.
  Hub hub;
  ASSERT_TRUE(hub.WaitForData());
  hub.DM->PD->Exp.Value = "0";
  hub.DM->AddExp("1000");
  // Adding zero still runs the level check, so the stored 985 pays the 55 of level 2 and leaves
  // 930.
  hub.DM->AddExp("0");
  EXPECT_EQ(hub.DM->PD->Level, 3);
  EXPECT_EQ(hub.DM->PD->Exp.Value, "930");
}

TEST(DataManager, AddExpRejectsTextThatIsNotANumber) {
  Hub hub;
  ASSERT_TRUE(hub.WaitForData());
  hub.DM->PD->Exp.Value = "10";
  // One text each for empty, trailing letter, sign and decimal point. Reading "12a" as 12 would
  // bring the total to 22, past the need of 15, which is why the level is checked as well.
  for (const char* bad : {"", "12a", "-5", "1.5"}) hub.DM->AddExp(bad);
  EXPECT_EQ(hub.DM->PD->Exp.Value, "10");
  EXPECT_EQ(hub.DM->PD->Level, 1);
}
