// Two whole games, each with its own runtime, data folder and local account, whose cloud is one
// in-process server: the bot plays a run in each, interleaved frame by frame, then each game
// asks for the daily ranking the way its ranking screen does and must see both players' rows.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ServerFixture.h"
#include "autoplay/HeadlessSession.h"
#include "bignum/MyNumber.h"
#include "data/DataManager.h"
#include "httpcloud/HttpCloud.h"

namespace sbtest {
namespace {

// How the ranking shows a posted score: its first five digits, then zeros.
std::string Shown(const std::string& score) {
  if (score.size() <= 5) return score;
  return score.substr(0, 5) + std::string(score.size() - 5, '0');
}

class TwoGamesTest : public ServerTest {
 protected:
  autoplay::SessionConfig Game(const std::string& name, uint64_t seed) {
    autoplay::SessionConfig c;
    c.bot.runs = 1;
    c.bot.maxRunSeconds = 150;  // long enough for a score the game posts (over 50000)
    c.seed = seed;
#ifdef SB_ASSETS_DIR
    c.assetsDir = SB_ASSETS_DIR;
#endif
    c.settings.simulatedAds.latencySeconds = 0.5f;
    c.settings.simulatedAds.rewardVideoSeconds = 2;
    c.settings.cloudBackend = "http";
    c.remoteCloud = services::HttpCloud::Maker();
    const eng::CloudCredentials set{appId, appToken,
                                    "http://127.0.0.1:" + std::to_string(server->Port())};
    c.settings.testCredentials = set;
    c.settings.releaseCredentials = set;
    c.settings.localAccount.displayName = name;
    return c;
  }
};

TEST_P(TwoGamesTest, BothGamesSeeBothRowsOfTheSharedDailyBoard) {
  autoplay::HeadlessSession a(Game("玩家甲", 3));
  autoplay::HeadlessSession b(Game("玩家乙", 4));
  constexpr int kMaxFrames = 60 * 60 * 10;  // ten minutes of game time each at most
  for (int f = 0; f < kMaxFrames && !(a.Player().Done() && b.Player().Done()); ++f) {
    if (!a.Player().Done()) a.Frame();
    if (!b.Player().Done()) b.Frame();
  }
  ASSERT_FALSE(a.Player().Stuck()) << a.Player().Doing() << "\n" << logs.str();
  ASSERT_FALSE(b.Player().Stuck()) << b.Player().Doing() << "\n" << logs.str();
  ASSERT_EQ(a.Player().Reports().size(), 1u);
  ASSERT_EQ(b.Player().Reports().size(), 1u);
  const std::string scoreA = a.Player().Reports()[0].score;
  const std::string scoreB = b.Player().Reports()[0].score;
  auto better = [](const std::string& x, const std::string& y) {
    return x.size() != y.size() ? x.size() > y.size() : x > y;
  };
  // The game posts scores over 50000 only.
  ASSERT_TRUE(better(scoreA, "50000")) << scoreA;
  ASSERT_TRUE(better(scoreB, "50000")) << scoreB;

  // The expected board: the better score first.
  std::vector<std::pair<std::string, std::string>> expected{{"玩家甲", Shown(scoreA)},
                                                            {"玩家乙", Shown(scoreB)}};
  if (better(scoreB, scoreA)) std::swap(expected[0], expected[1]);

  for (autoplay::HeadlessSession* s : {&a, &b}) {
    DataManager* dm = s->Rt().Find("Canvas")->Get<DataManager>();
    ASSERT_NE(dm, nullptr);
    dm->GetRank();
    for (int f = 0; f < 600 && !dm->GetRankSucceed; ++f) s->Frame();
    ASSERT_TRUE(dm->GetRankSucceed) << logs.str();
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("rank " + std::to_string(i));
      ASSERT_TRUE(dm->MyRankings[i] && dm->MyRankings[i]->A) << logs.str();
      EXPECT_EQ(dm->MyRankings[i]->Name, expected[i].first);
      EXPECT_EQ(dm->MyRankings[i]->Score.Value, expected[i].second);
    }
    EXPECT_FALSE(dm->MyRankings[2] && dm->MyRankings[2]->A);  // nobody else posted
  }
}

// A data folder whose signed-in platform account is `unionId` (verified, with a fixed token), so
// two games in two folders play on one account.
std::string FolderWithAccount(const std::filesystem::path& dir, const std::string& unionId) {
  std::filesystem::create_directories(dir);
  json accounts{{"current", "acc-1"},
                {"accounts",
                 {{{"id", "acc-1"},
                   {"unionId", unionId},
                   {"displayName", "同号玩家"},
                   {"token", "token-" + unionId},
                   {"verified", true}}}}};
  std::ofstream(dir / "accounts.json") << accounts.dump();
  return dir.string();
}

// The souls a session earned: in its runs and at sign-in. (Its books of the profile count the
// other game's joined changes as unexplained, so they are not read here.)
MyNumber SoulsEarned(const std::vector<autoplay::RunReport>& reports) {
  MyNumber earned;
  earned.Value = "0";
  for (const autoplay::RunReport& r : reports) {
    EXPECT_TRUE(r.talentPrices.empty()) << "run " << r.run;
    earned.Add(r.souls);
    for (const std::string& s : r.signinSouls) earned.Add(s);
  }
  return earned;
}

TEST_P(TwoGamesTest, TwoGamesOnOneAccountLoseNoSouls) {
  auto config = [&](const std::string& folder, uint64_t seed) {
    autoplay::SessionConfig c = Game("同号玩家", seed);
    c.bot.runs = 3;
    // Nothing spent: two games that both spend every soul they see would overdraw, and the
    // joined souls stop at 0 then.
    c.bot.buyTalents = false;
    c.dataDir = FolderWithAccount(dir / folder, "union-shared");
    c.saveAtExit = false;
    return c;
  };
  auto hubOf = [](autoplay::HeadlessSession& s) -> DataManager* {
    eng::GameObject* canvas = s.Rt().Find("Canvas");
    return canvas ? canvas->Get<DataManager>() : nullptr;
  };
  // Game A makes the account's profile; game B starts once it exists and reads it.
  autoplay::HeadlessSession a(config("game-a", 5));
  for (int f = 0; f < 600 && !(hubOf(a) && hubOf(a)->PlayerIni); ++f) a.Frame();
  ASSERT_TRUE(hubOf(a) && hubOf(a)->PlayerIni) << logs.str();
  autoplay::HeadlessSession b(config("game-b", 6));
  constexpr int kMaxFrames = 60 * 60 * 20;
  for (int f = 0; f < kMaxFrames && !(a.Player().Done() && b.Player().Done()); ++f) {
    if (!a.Player().Done()) a.Frame();
    if (!b.Player().Done()) b.Frame();
  }
  ASSERT_FALSE(a.Player().Stuck()) << a.Player().Doing();
  ASSERT_FALSE(b.Player().Stuck()) << b.Player().Doing();
  ASSERT_EQ(a.Player().Reports().size(), 3u);
  ASSERT_EQ(b.Player().Reports().size(), 3u);
  DataManager* dmA = hubOf(a);
  DataManager* dmB = hubOf(b);
  ASSERT_EQ(dmA->PlayerDataObjectId, dmB->PlayerDataObjectId);  // one profile

  // Each game saves once more, in turn: each of these saves meets the other game's.
  a.SaveAtExit();
  b.SaveAtExit();
  a.SaveAtExit();

  Player p = Login("union-shared", "同号玩家", "token-union-shared");
  Reply stored = Call("GET", "/v1/objects/PlayerData/" + dmA->PlayerDataObjectId, "", p.session);
  ASSERT_EQ(stored.status, 200) << stored.body.dump();
  const std::string money = stored.body["keys"]["Money"]["value"];

  const MyNumber earnedA = SoulsEarned(a.Player().Reports());
  const MyNumber earnedB = SoulsEarned(b.Player().Reports());
  MyNumber expected;
  expected.Value = "500";  // a new player's souls
  expected.Add(earnedA.Value);
  expected.Add(earnedB.Value);
  MyNumber lost;
  lost.Value = expected.Value;
  lost.Minus(money);
  std::printf(
      "souls: start 500, game A earned %s, game B earned %s, expected %s, stored %s, "
      "lost %s\n",
      earnedA.Value.c_str(), earnedB.Value.c_str(), expected.Value.c_str(), money.c_str(),
      lost.Value.c_str());
  EXPECT_EQ(money, expected.Value);
  // Both games hold the stored profile after their last save met the other's.
  EXPECT_EQ(dmA->PD->Money.Value, money);
  EXPECT_EQ(dmB->PD->Money.Value, money);
}

INSTANTIATE_TEST_SUITE_P(Storage, TwoGamesTest, ::testing::Values("sqlite", "cluster"), ModeName);

}  // namespace
}  // namespace sbtest
