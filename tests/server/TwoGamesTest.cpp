// Two whole games, each with its own runtime, data folder and local account, whose cloud is one
// in-process server: the bot plays a run in each, interleaved frame by frame, then each game
// asks for the daily ranking the way its ranking screen does and must see both players' rows.

#include <algorithm>
#include <string>
#include <vector>

#include "ServerFixture.h"
#include "autoplay/HeadlessSession.h"
#include "data/DataManager.h"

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
    c.settings.adLatencySeconds = 0.5f;
    c.settings.rewardVideoSeconds = 2;
    c.settings.cloudBackend = "http";
    const eng::CloudCredentials set{appId, appToken,
                                    "http://127.0.0.1:" + std::to_string(server->Port())};
    c.settings.testCredentials = set;
    c.settings.releaseCredentials = set;
    c.settings.loginDisplayName = name;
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

INSTANTIATE_TEST_SUITE_P(Storage, TwoGamesTest, ::testing::Values("sqlite", "cluster"), ModeName);

}  // namespace
}  // namespace sbtest
