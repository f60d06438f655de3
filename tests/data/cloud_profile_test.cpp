// The hub's cloud side against controllable fakes: profile load for new and returning players,
// bad stored values, failed loads and their retry, saves and their order, score encoding, the
// leaderboard query, log-out, the notice board and analytics events.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/DataManager.h"
#include "support/SignedInWorld.h"

namespace {

// "Canvas" with the hub and fake services; the cloud user "u1" is signed in.
struct CloudHub : SignedInWorld {
  // Null until Start creates the hub, or until a test that loads a scene sets it by hand. Ready
  // and Stored read through it, so they must come later.
  DataManager* DM = nullptr;

  // A returning player: the user points to a stored object with these keys.
  void StoreProfile(std::map<std::string, eng::CloudValue> keys) {
    // Call this before Start. The load finds the profile through the user's DataObjectId, and a
    // user without one is treated as a new player and given a fresh object.
    eng::CloudObject o;
    o.className = "PlayerData";
    o.id = "p1";
    o.keys = std::move(keys);
    cloud.PutObject(o);
    cloud.users["u1"].keys["DataObjectId"] = std::string("p1");
  }
  // Creates the hub and lets start-up reach the profile load (answering the current-user
  // request when the cloud holds its answers).
  void Start() {
    // The release is repeated before each frame because a held current-user request may not have
    // been issued yet. It names just that request, so with hold set the later ones stay pending
    // for the test to answer or fail.
    DM = &h.rt.CreateRoot("Canvas").Add<DataManager>();
    Wait([&] {
      cloud.Release("CurrentUser");
      return DM->PlayerIniStart;
    });
  }
  // Tests the condition before each step, so nothing runs if it already holds, and once more after
  // the last frame. The condition is therefore called again after it first came true and must bear
  // being repeated.
  template <class Fn>
  bool Wait(Fn done, int frames = 30) {
    for (int i = 0; i < frames && !done(); ++i) h.Step();
    return done();
  }
  bool Ready() {
    return Wait([&] { return DM->DataIni; });
  }
  const eng::CloudObject* Stored() const {
    return cloud.Object("PlayerData", DM->PlayerDataObjectId);
  }
};

std::string Text(const eng::CloudObject& o, const std::string& key) {
  const eng::CloudValue* v = o.Get(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "<none>";
}

}  // namespace

TEST(CloudProfile, ANewPlayerGetsAnObjectHoldingOnlyTheName) {
  CloudHub hub;
  hub.Start();
  ASSERT_TRUE(hub.Ready());
  DataManager& dm = *hub.DM;
  EXPECT_TRUE(hub.h.rt.Logger().Contains("Create New Object"));
  const eng::CloudObject* stored = hub.Stored();
  ASSERT_NE(stored, nullptr);
  // The defaults checked below exist only in memory at this point. They reach the cloud with the
  // first profile save, so a new player's object has no Money or Level yet.
  EXPECT_EQ(stored->keys.size(), 1u);
  EXPECT_EQ(Text(*stored, "nickname"), "测试玩家");
  const eng::CloudUser& user = hub.cloud.users["u1"];
  EXPECT_EQ(std::get<std::string>(*user.Get("username")), "测试玩家");
  EXPECT_EQ(std::get<std::string>(*user.Get("DataObjectId")), dm.PlayerDataObjectId);
  EXPECT_EQ(dm.PD->Money.Value, "500");
  EXPECT_EQ(dm.PD->Level, 1);
  EXPECT_EQ(dm.PD->CurRobotId, 1);
  EXPECT_EQ(dm.PD->CurCharacterId, 1);
  EXPECT_EQ(dm.PD->T[9].Id, 9);
}

TEST(CloudProfile, AReturningPlayerReadsEveryStoredKey) {
  struct Case {
    size_t listLength;
    int lastFilled;  // talents 1..lastFilled come from the list, the rest stay 0
  };
  // The long list covers all nine talents that are read; the short one ends at talent 5, and
  // talents 6 to 9 must then stay at 0 without a read past its end.
  for (Case c : {Case{1000, 9}, Case{5, 5}}) {
    CloudHub hub;
    std::vector<int32_t> levels(c.listLength, 0);
    // Element j belongs to T[j + 1], so the first nine elements, 1 to 9, give T[k] the level k. A
    // shift by one position would show at once.
    for (size_t j = 0; j < levels.size(); ++j) levels[j] = static_cast<int32_t>(j % 20) + 1;
    const eng::DateTime day{2024, 5, 6, 7, 8, 9};
    hub.StoreProfile({{"Exp", std::string("12")},
                      {"Money", std::string("123456789012")},
                      {"AdExp", std::string("31")},
                      {"HighestScore", std::string("98765")},
                      {"Level", int32_t{7}},
                      {"CurRobotId", int32_t{3}},
                      {"CurCharacterId", std::string("4")},  // an integer read from its text
                      {"HasRegistered", int32_t{2}},
                      {"RegisterTime", day},
                      {"TalentLevel", levels}});
    hub.Start();
    ASSERT_TRUE(hub.Ready());
    PlayerData& PD = *hub.DM->PD;
    EXPECT_TRUE(hub.h.rt.Logger().Contains("Read Object"));
    EXPECT_EQ(PD.Exp.Value, "12");
    EXPECT_EQ(PD.Money.Value, "123456789012");
    EXPECT_EQ(PD.AdExp.Value, "31");
    EXPECT_EQ(PD.HighestScore.Value, "98765");
    EXPECT_EQ(PD.Level, 7);
    EXPECT_EQ(PD.CurRobotId, 3);
    EXPECT_EQ(PD.CurCharacterId, 4);
    EXPECT_EQ(hub.DM->MyRegister->HasRegistered, 2);
    EXPECT_EQ(hub.DM->MyRegister->RegisterTime, day);
    for (int k = 1; k <= 9; ++k)
      EXPECT_EQ(PD.T[k].Level, k <= c.lastFilled ? k : 0)
          << "list " << c.listLength << " talent " << k;
    // In the long list, element 9 holds 10, which would belong to T[10]. It stays 0 because the
    // load takes levels for talents 1 to 9 and no further.
    EXPECT_EQ(PD.T[10].Level, 0);
  }
}

TEST(CloudProfile, AStoredValueOfTheWrongFormKeepsItsDefaultAndIsNamed) {
  struct Case {
    std::string key;
    eng::CloudValue value;
  };
  // The values fail for different reasons: text that is not a number, empty text, the wrong type,
  // a number outside its range, and one too large for 32 bits. Text as such is no fault for an
  // integer key, since "4" is accepted for CurCharacterId in the test above.
  const Case cases[] = {
      {"Money", std::string("12a")},
      {"Money", std::string("")},
      {"Exp", std::vector<int32_t>{1}},
      {"Level", std::string("seven")},
      {"Level", int32_t{0}},
      {"Level", std::string("99999999999")},
      {"CurCharacterId", int32_t{12}},
      {"HasRegistered", int32_t{-1}},
      {"RegisterTime", std::string("yesterday")},
      {"TalentLevel", std::string("1,2,3")},
  };
  for (const Case& c : cases) {
    CloudHub hub;
    // AdExp is stored next to the bad key to show that the load goes on after a rejected value
    // instead of giving up on the whole profile.
    hub.StoreProfile({{c.key, c.value}, {"AdExp", std::string("7")}});
    hub.Start();
    ASSERT_TRUE(hub.Ready()) << c.key;
    PlayerData& PD = *hub.DM->PD;
    EXPECT_TRUE(hub.h.rt.Logger().Contains("stored \"" + c.key + "\"")) << c.key;
    EXPECT_EQ(PD.Money.Value, "500");
    EXPECT_EQ(PD.Exp.Value, "0");
    EXPECT_EQ(PD.Level, 1);
    EXPECT_EQ(PD.CurCharacterId, 1);
    EXPECT_EQ(hub.DM->MyRegister->HasRegistered, 0);
    EXPECT_EQ(PD.T[1].Level, 0);
    EXPECT_EQ(PD.AdExp.Value, "7");  // the good key beside it is read
    // Nothing was written back by the load.
    EXPECT_EQ(hub.cloud.Count("SaveObject"), 0) << c.key;
  }
  // One bad element of the talent list leaves only that talent at 0.
  CloudHub hub;
  // Here -4 and 99 are out of range. The rejected elements keep their places, so the 5 still
  // reaches T[4] and does not slide down to T[2].
  hub.StoreProfile({{"TalentLevel", std::vector<int32_t>{3, -4, 99, 5}}});
  hub.Start();
  ASSERT_TRUE(hub.Ready());
  EXPECT_EQ(hub.DM->PD->T[1].Level, 3);
  EXPECT_EQ(hub.DM->PD->T[2].Level, 0);
  EXPECT_EQ(hub.DM->PD->T[3].Level, 0);
  EXPECT_EQ(hub.DM->PD->T[4].Level, 5);
}

TEST(CloudProfile, AFailedLoadIsRecordedRefusesSavesAndCanBeRetried) {
  CloudHub hub;
  hub.StoreProfile({{"Money", std::string("9999")}});
  // Hold is set before Start so that the profile fetch stays pending and can be failed below.
  // Start lets the current-user request through by itself.
  hub.cloud.hold = true;
  hub.Start();
  ASSERT_TRUE(hub.cloud.Fail("FetchObject", {eng::kCloudErrorStorage, "disk unavailable"}));
  hub.h.Step(3);
  DataManager& dm = *hub.DM;
  EXPECT_TRUE(dm.PlayerLoadFailed);
  EXPECT_NE(dm.PlayerLoadError.find("disk unavailable"), std::string::npos);
  EXPECT_FALSE(dm.PlayerIni);
  EXPECT_FALSE(dm.DataIni);
  // The defaults in memory must never overwrite the stored profile.
  dm.PlayerDataUpload();
  // Both kinds of save have to be refused. The store holds 9999 while memory holds the default
  // 500, and the talents in memory are all 0.
  dm.TalentDataUpload();
  EXPECT_EQ(hub.cloud.Count("SaveObject"), 0);

  dm.RetryPlayerData();
  // The flag is cleared by the call itself, before any answer arrives, so a screen watching it
  // stops showing the old failure as soon as the retry begins.
  EXPECT_FALSE(dm.PlayerLoadFailed);
  hub.cloud.ReleaseAll();
  ASSERT_TRUE(hub.Ready());
  EXPECT_EQ(dm.PD->Money.Value, "9999");
}

TEST(CloudProfile, ANewPlayerWhoseUserSaveFailedRetriesOnlyTheUser) {
  CloudHub hub;
  hub.cloud.hold = true;
  hub.Start();
  // A new player's load makes two saves in order: first the profile object, then the user that
  // points to it. The first succeeds here and the second fails, leaving an object no user refers
  // to.
  ASSERT_TRUE(hub.cloud.Release("SaveObject"));
  hub.h.Step(2);
  ASSERT_TRUE(hub.cloud.Fail("SaveUser"));
  hub.h.Step(2);
  DataManager& dm = *hub.DM;
  ASSERT_TRUE(dm.PlayerLoadFailed);
  // The user in memory must not keep an id that the cloud did not accept, or it would look as if
  // the pointer had been stored.
  EXPECT_EQ(dm.currentUser.Get("DataObjectId"), nullptr);

  // The retry goes on from the user save with the object already made. Starting over would create
  // a second object and leave the first orphaned.
  dm.RetryPlayerData();
  hub.cloud.hold = false;
  hub.cloud.ReleaseAll();
  ASSERT_TRUE(hub.Ready());
  EXPECT_EQ(hub.cloud.Count("SaveObject"), 1);  // the object made before is kept
  EXPECT_EQ(hub.cloud.Count("SaveUser"), 2);
  EXPECT_EQ(std::get<std::string>(*hub.cloud.users["u1"].Get("DataObjectId")),
            dm.PlayerDataObjectId);
}

TEST(CloudSave, ProfileAndTalentSavesSendTheirOwnKeys) {
  CloudHub hub;
  hub.Start();
  ASSERT_TRUE(hub.Ready());
  DataManager& dm = *hub.DM;
  dm.PD->Money.Value = "777";
  dm.PD->T[1].Level = 4;
  dm.PD->T[9].Level = 2;
  dm.PlayerDataUpload();
  dm.TalentDataUpload();
  hub.h.Step(4);
  // The recorded call lists the keys sent. Profile and talent saves name separate keys, so neither
  // writes over the other's values, and the nickname, named by neither, stays as it was.
  EXPECT_TRUE(hub.cloud.Called("SaveObject PlayerData " + dm.PlayerDataObjectId +
                               " Exp,AdExp,Money,HighestScore,Level,CurRobotId,CurCharacterId,"
                               "RegisterTime,HasRegistered"));
  EXPECT_TRUE(hub.cloud.Called("SaveObject PlayerData " + dm.PlayerDataObjectId + " TalentLevel"));
  const eng::CloudObject& stored = *hub.Stored();
  EXPECT_EQ(Text(stored, "Money"), "777");
  EXPECT_EQ(std::get<int32_t>(*stored.Get("Level")), 1);
  EXPECT_EQ(Text(stored, "nickname"), "测试玩家");  // untouched
  const auto& levels = std::get<std::vector<int32_t>>(*stored.Get("TalentLevel"));
  // T has 1001 slots and the stored list 1000, because slot 0 is left out: T[1] goes to element 0
  // and T[9] to element 8. Reading back uses the same shift.
  ASSERT_EQ(levels.size(), 1000u);
  EXPECT_EQ(levels[0], 4);
  EXPECT_EQ(levels[8], 2);
  EXPECT_TRUE(std::all_of(levels.begin() + 9, levels.end(), [](int32_t l) { return l == 0; }));
}

TEST(CloudSave, TheHighestLevelIsKeptBySavingAndReadingBack) {
  CloudHub hub;
  hub.StoreProfile({{"Level", int32_t{PlayerData::kMaxLevel}}});
  hub.Start();
  ASSERT_TRUE(hub.Ready());
  DataManager& dm = *hub.DM;
  ASSERT_EQ(dm.PD->Level, PlayerData::kMaxLevel);
  dm.PD->Exp.Value = "9" + std::string(30, '9');  // far more than any level needs
  // The test calls no upload after this. The keys handed to the next hub below are whatever AddExp
  // itself left in the cloud.
  dm.AddExp("5");
  hub.h.Step(4);
  EXPECT_EQ(dm.PD->Level, PlayerData::kMaxLevel);
  const eng::CloudObject& stored = *hub.Stored();
  EXPECT_EQ(std::get<int32_t>(*stored.Get("Level")), PlayerData::kMaxLevel);

  // The next start reads the saved profile back unchanged.
  CloudHub next;
  next.StoreProfile(stored.keys);
  next.Start();
  ASSERT_TRUE(next.Ready());
  EXPECT_EQ(next.DM->PD->Level, PlayerData::kMaxLevel);
  EXPECT_EQ(next.DM->PD->Exp.Value, dm.PD->Exp.Value);
}

TEST(CloudSave, SavesOfTheProfileRunOneAtATimeWithTheLatestValues) {
  CloudHub hub;
  hub.Start();
  ASSERT_TRUE(hub.Ready());
  DataManager& dm = *hub.DM;
  // Hold is set after the load has finished, so from here on the pending count shows profile saves
  // alone.
  hub.cloud.hold = true;
  const int before = hub.cloud.Count("SaveObject");  // the new player's object
  dm.PD->Money.Value = "1000";
  dm.PlayerDataUpload();  // starts at once
  dm.PD->Money.Value = "2000";
  dm.PlayerDataUpload();  // waits for the first
  dm.PD->Money.Value = "3000";
  dm.PlayerDataUpload();  // joins the waiting one
  // Three uploads, but one request: the other two are merely noted in the hub and have not reached
  // the cloud. Sending them at once would let the answers arrive in any order.
  EXPECT_EQ(hub.cloud.Pending(), 1u);
  ASSERT_TRUE(hub.cloud.ReleaseNext());
  hub.h.Step(2);
  // Finishing the first save starts a single follow-up. It takes its values when it starts, so it
  // carries 3000 and the 2000 in between is never sent; three uploads cost two saves.
  EXPECT_EQ(hub.cloud.Pending(), 1u);
  EXPECT_EQ(Text(*hub.Stored(), "Money"), "1000");
  ASSERT_TRUE(hub.cloud.ReleaseNext());
  hub.h.Step(2);
  EXPECT_EQ(hub.cloud.Pending(), 0u);
  EXPECT_EQ(hub.cloud.Count("SaveObject"), before + 2);
  EXPECT_EQ(Text(*hub.Stored(), "Money"), "3000");

  // A failed talent save rides along with the next save instead of being lost.
  dm.PD->T[2].Level = 6;
  // A profile save does not normally name TalentLevel, as the test of separate keys shows. After
  // this failure the hub still owes that key and adds it to the next save, where element 1 is
  // T[2].
  dm.TalentDataUpload();
  ASSERT_TRUE(hub.cloud.FailNext());
  hub.h.Step(2);
  dm.PlayerDataUpload();
  ASSERT_TRUE(hub.cloud.ReleaseNext());
  hub.h.Step(2);
  EXPECT_EQ(std::get<std::vector<int32_t>>(*hub.Stored()->Get("TalentLevel"))[1], 6);
}

TEST(CloudLeaderboard, ScoresAreEncodedAndDecodedBack) {
  struct Case {
    const char* score;
    double posted;
    const char* readBack;
  };
  // The posted number is the count of digits after the first five, plus those five as a fraction.
  // 123456789 has four more digits after 12345, giving 4.12345, and reads back as 12345 with four
  // zeros. Longer scores thus rank higher, and digits past the fifth are lost.
  const Case cases[] = {
      {"123456789", 4.12345, "123450000"}, {"987654", 1.98765, "987650"}, {"60000", 0.6, "60000"}};
  CloudHub hub;
  hub.Start();
  ASSERT_TRUE(hub.Ready());
  for (const Case& c : cases) {
    MyNumber score;
    score.Value = c.score;
    // The scores go down from case to case, so the previous, higher value must be gone before the
    // next is posted and read back.
    hub.cloud.statistics.clear();
    hub.DM->ScoreUpload(score);
    hub.h.Step(2);
    EXPECT_DOUBLE_EQ(hub.cloud.statistics["DailyScore"]["u1"], c.posted) << c.score;
    hub.DM->GetRank();
    ASSERT_TRUE(hub.Wait([&] { return hub.DM->GetRankSucceed; }));
    EXPECT_EQ(hub.DM->MyRankings[0]->Score.Value, c.readBack) << c.score;
    EXPECT_EQ(hub.DM->MyRankings[0]->Name, "测试玩家");
    EXPECT_TRUE(hub.DM->MyRankings[0]->A);
  }
}

TEST(CloudLeaderboard, RowsFillTheirRanksAndTheOwnRowNeedsABestAbove50000) {
  struct Case {
    const char* highest;
    bool ownQuery;
  };
  for (Case c : {Case{"50000", false}, Case{"50001", true}}) {
    CloudHub hub;
    // The others hold 9.5 down to 7.05 in steps of 0.05. x40 has 7.5 and x41 has 7.45, so 7.48
    // falls between them, far outside the rows the board shows.
    for (int i = 0; i < 50; ++i) {
      const std::string id = "x" + std::to_string(i);
      hub.cloud.SignIn(id).keys["username"] = std::string("玩家" + std::to_string(i));
      hub.cloud.statistics["DailyScore"][id] = 9.5 - i * 0.05;
    }
    hub.cloud.statistics["DailyScore"]["u1"] = 7.48;  // between x40 and x41: rank 41
    // The loop above signed in fifty other users, so the current user is set back before the hub
    // starts and asks who is playing.
    hub.cloud.currentUserId = "u1";
    hub.Start();
    ASSERT_TRUE(hub.Ready());
    DataManager& dm = *hub.DM;
    dm.PD->HighestScore.Value = c.highest;
    // Yesterday's rows: none of them survives the query.
    dm.PlayerRanking->Name = "before";
    dm.PlayerRanking->A = true;
    dm.MyRankings[14]->Name = "yesterday";
    dm.MyRankings[14]->A = true;
    dm.GetRank();
    ASSERT_TRUE(hub.Wait([&] { return dm.GetRankSucceed; }));
    // The query asks for 13 rows from rank 0, which fill rows 0 to 12. Rows 13 and 14 get no
    // answer and must be emptied, or yesterday's entry would remain on show.
    EXPECT_TRUE(hub.cloud.Called("GetResults DailyScore -1 0 13 username"));
    for (int r = 0; r <= 12; ++r) {
      EXPECT_TRUE(dm.MyRankings[r]->A) << r;
      EXPECT_EQ(dm.MyRankings[r]->Name, "玩家" + std::to_string(r));
    }
    EXPECT_FALSE(dm.MyRankings[13]->A);
    EXPECT_FALSE(dm.MyRankings[14]->A);
    EXPECT_EQ(dm.MyRankings[14]->Name, "");
    // Nine zeros follow 45000. In binary, 9.45 - 9 comes out slightly below 0.45, so the decoding
    // has to round; cutting off would give 44999.
    EXPECT_EQ(dm.MyRankings[1]->Score.Value, "45000" + std::string(9, '0'));  // 9.45
    // The limit is strict: a best of exactly 50000 sends no query for the own row, while 50001
    // does.
    EXPECT_EQ(hub.cloud.Count("GetResultsAroundUser"), c.ownQuery ? 1 : 0);
    if (c.ownQuery) {
      // Ranks count from 0 in the cloud and from 1 in the row, so rank 41 is shown as 42.
      EXPECT_EQ(dm.PlayerRanking->Id, 42);
      EXPECT_EQ(dm.PlayerRanking->Name, "测试玩家");
      EXPECT_EQ(dm.PlayerRanking->Score.Value, "480000000000");  // 7.48
    } else {
      // Without a query the own row is still cleared, so the "before" put there above does not
      // linger.
      EXPECT_FALSE(dm.PlayerRanking->A);
      EXPECT_EQ(dm.PlayerRanking->Name, "");
    }
  }
}

TEST(CloudLeaderboard, OneQueryAtATimeAndAFailureAllowsTheNext) {
  CloudHub hub;
  hub.Start();
  ASSERT_TRUE(hub.Ready());
  DataManager& dm = *hub.DM;
  hub.cloud.hold = true;
  dm.GetRank();
  // The second call is dropped, not queued, because the first is still running; the count stays at
  // 1.
  dm.GetRank();
  EXPECT_EQ(hub.cloud.Count("GetResults"), 1);
  EXPECT_TRUE(dm.GetRankStart);
  EXPECT_FALSE(dm.GetRankSucceed);
  ASSERT_TRUE(hub.cloud.FailNext());
  hub.h.Step(2);
  // A failure has to clear GetRankStart. Left set, it would make each later call look like a
  // second query and the board could not load again.
  EXPECT_FALSE(dm.GetRankStart);
  EXPECT_FALSE(dm.GetRankSucceed);
  dm.GetRank();
  EXPECT_EQ(hub.cloud.Count("GetResults"), 2);
  hub.cloud.ReleaseAll();
  hub.h.Step(2);
  EXPECT_TRUE(dm.GetRankSucceed);
  EXPECT_FALSE(dm.GetRankStart);
}

TEST(CloudAccount, LogOutReturnsToLoginOnlyWhenTheAccountSignedOut) {
  for (bool fails : {true, false}) {
    CloudHub hub;
    hub.h.rt.RegisterScene("LoginScene", [](eng::Runtime&) {});
    hub.h.rt.RegisterScene("MainScene",
                           [](eng::Runtime& rt) { rt.CreateRoot("Canvas").Add<DataManager>(); });
    hub.h.rt.LoadSceneNow("MainScene");
    hub.DM = hub.h.rt.Find("Canvas")->Get<DataManager>();
    ASSERT_TRUE(hub.Ready());
    // Hold is set only for the failing round, so that the log-out request waits until FailNext
    // answers it. In the other round it succeeds on its own.
    hub.cloud.hold = fails;
    hub.DM->LogOut();
    if (fails) hub.cloud.FailNext();
    hub.h.Step(3);
    EXPECT_EQ(hub.h.rt.SceneName(), fails ? "MainScene" : "LoginScene");
    // The publisher's anti-addiction session must end together with the account. If sign-out fails
    // the player is still in the main scene, and that session has to go on.
    EXPECT_EQ(hub.publisher.antiAddictionLoggedOut, !fails);
  }
}

TEST(CloudAccount, NoticeFeedAndEvents) {
  CloudHub hub;
  hub.Start();
  ASSERT_TRUE(hub.Ready());
  DataManager& dm = *hub.DM;
  eng::Text& label = hub.h.rt.Find("Canvas")->AddChild("Label").Add<eng::Text>();
  // The hub shows its messages through this pointer, which the test sets by hand because no scene
  // with a label was loaded.
  dm.Label = &label;

  // The notice board: success is logged, an error shown in the label.
  dm.OpenNotice();
  hub.h.Step(2);
  EXPECT_TRUE(hub.h.rt.Logger().Contains("Succeed Open Notice"));
  hub.publisher.noticeOk = false;
  dm.OpenNotice();
  hub.h.Step(2);
  EXPECT_EQ(label.text, "公告加载失败");

  dm.OpenFeed();
  EXPECT_TRUE(hub.publisher.Called("OpenFeed landscape"));

  // The properties text reaches the log before the event is sent.
  const std::string value = R"({"#AdType":"Banner", "#AdPos":"Ranking"})";
  // 99 is a value the sink cannot produce here, so the later check for 0 proves two things: the
  // text was logged, and no event had been sent by then.
  size_t eventsWhenLogged = 99;
  hub.h.rt.Logger().SetSink([&](eng::LogLevel, const std::string& line) {
    if (line == value) eventsWhenLogged = hub.publisher.events.size();
  });
  dm.EventUpload("#WatchAd", value);
  // The sink refers to local variables that are destroyed before the hub, so it is removed here; a
  // line logged during teardown would otherwise write to a dead variable.
  hub.h.rt.Logger().SetSink({});
  EXPECT_EQ(eventsWhenLogged, 0u);
  ASSERT_EQ(hub.publisher.events.size(), 1u);
  EXPECT_EQ(hub.publisher.events[0], std::make_pair(std::string("#WatchAd"), value));
}
