/*
 * Checks that the ranking screen merges leaderboard rows with eight fixed entries into thirteen
 * lines, and what it says about the player's own place. RankingWorld keeps the cloud from
 * answering and writes result rows straight into the data manager, so merging is tested alone; the
 * RankingBoard tests let the simulated cloud answer and cover the whole path. In both, the rows
 * must be in place before the success flag is seen, since the screen fills its lines from them.
 * The banner test uses the same screen to count ad requests and reported events.
 */
#include <gtest/gtest.h>

#include "ads/BannerAd.h"
#include "platform/ui.h"
#include "progression/RankingControl.h"
#include "support/MenuWorld.h"

namespace {

// Listed from the highest score to the lowest, which is also the order on the board; the tests use
// the index as the rank among the fixed entries.
const char* const kFixed[8] = {"阿撒托斯", "犹格·索托斯", "莎布·尼古拉丝", "奈亚拉托提普",
                               "道罗斯",   "格赫罗斯",    "完美者",        "以太之莲"};

// The ranking screen, with the hub's leaderboard answer supplied by the test: the cloud holds
// its answers, the test writes the rows and reports the query done.
struct RankingWorld {
  MenuWorld w{MenuWorld::Options{.ads = true}};
  eng::GameObject* screen = nullptr;
  RankingControl* rc = nullptr;

  // Answers are held back only after Ready, so start-up gets its replies while the board's query
  // stays open until Answer is called.
  void Open() {
    w.Ready();
    w.cloud.hold = true;
    screen = w.Open("Prefabs/Ranking");
    rc = screen->Get<RankingControl>();
    w.h.Step();
  }
  // Rows go into the slots from 0 on, highest score first as the callers list them. Slots beyond
  // the given rows are left untouched, so an empty list leaves the board as it was at the start.
  void Answer(const std::vector<std::pair<std::string, std::string>>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
      MyRanking& r = *w.DM->MyRankings[i];
      r.Name = rows[i].first;
      r.Score.Value = rows[i].second;
      r.A = true;
    }
    // Set after the rows are complete; the step that follows lets the screen notice it and build
    // its lines.
    w.DM->GetRankSucceed = true;
    w.h.Step();
  }
  // Names and scores alternate in T: row 3 has its name at T[6] and its score at T[7].
  std::string Name(int row) const { return rc->T[2 * row]->text; }
  std::string Score(int row) const { return rc->T[2 * row + 1]->text; }
};

// Inheriting from RankingWorld lets the tests use its members directly. SetUp does not open the
// screen, so each test calls Open itself.
struct RankingScreen : ::testing::Test, RankingWorld {};

TEST_F(RankingScreen, EmptyBoardShowsTheFixedEntriesThenVacantRows) {
  Open();
  EXPECT_TRUE(rc->IniStart);
  EXPECT_TRUE(rc->Searching->ActiveSelf());
  Answer({});
  EXPECT_FALSE(rc->Searching->ActiveSelf());
  for (int j = 0; j < 8; ++j) EXPECT_EQ(Name(j), kFixed[j]) << j;
  EXPECT_EQ(Score(0), "7.28^E70");
  EXPECT_EQ(Score(7), "3.88^E12");
  for (int j = 8; j < 13; ++j) {
    EXPECT_EQ(Name(j), "闲置空位");
    EXPECT_EQ(Score(j), "0.00^E0");
  }
  // The index grows by four per row, so the last of the thirteen rows is at 1 + 4 * 12 = 49.
  const eng::Vec2 last = rc->RankModelRectTrans[1 + 4 * 12]->AnchoredPosition();
  EXPECT_EQ(last.x, 550.0f);
  EXPECT_EQ(last.y, -1450.0f);
}

TEST(RankingMerge, KeepsBothOrders) {
  // A 9 and 73 zeros, about 9^E73, which beats the top fixed score of 7.28^E70 and is far beyond
  // 64 bits.
  const std::string top74 = "9" + std::string(73, '0');
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<std::string> expect;  // names of rows 0..12
  } cases[] = {
      {"a tie goes below the fixed entry",
       {{"平手", "3885545693122"}},
       {kFixed[0], kFixed[1], kFixed[2], kFixed[3], kFixed[4], kFixed[5], kFixed[6], kFixed[7],
        "平手", "闲置空位", "闲置空位", "闲置空位", "闲置空位"}},
      {"a 74-digit score tops the board",
       {{"霸主", top74}, {"小白", "12"}},
       {"霸主", kFixed[0], kFixed[1], kFixed[2], kFixed[3], kFixed[4], kFixed[5], kFixed[6],
        kFixed[7], "小白", "闲置空位", "闲置空位", "闲置空位"}},
      {"between fixed entries",
       {{"高手", "100000000000000000000000"}, {"新手", "500"}},
       {kFixed[0], kFixed[1], kFixed[2], kFixed[3], kFixed[4], "高手", kFixed[5], kFixed[6],
        kFixed[7], "新手", "闲置空位", "闲置空位", "闲置空位"}},
  };
  for (const auto& c : cases) {
    // A fresh world per case, so rows written for one case cannot show up in the next.
    RankingWorld board;
    board.Open();
    board.Answer(c.rows);
    for (int j = 0; j < 13; ++j) EXPECT_EQ(board.Name(j), c.expect[j]) << c.what << ", row " << j;
  }
}

TEST_F(RankingScreen, ThirteenRealEntriesBelowAllFixedOnes) {
  Open();
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < 13; ++i)
    rows.push_back({"玩家" + std::to_string(i + 1), std::to_string(3885545693121LL - i)});
  Answer(rows);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(Name(j), kFixed[j]);
  for (int j = 8; j < 13; ++j) EXPECT_EQ(Name(j), "玩家" + std::to_string(j - 7));
  // 3885545693121 is cut to two decimals, not rounded, which would give 3.89.
  EXPECT_EQ(Score(8), "3.88^E12");
}

TEST_F(RankingScreen, PlayerLineCountsTheFixedEntriesAbove) {
  Open();
  // The text components are fetched before the answer arrives and read again after it, so the test
  // sees them change in place.
  auto texts = rc->PlayerRankModel->GetAllInChildren<eng::Text>();
  const std::string templateLine = texts[0]->text;
  MyRanking& me = *w.DM->PlayerRanking;
  me.A = true;
  me.Id = 5;
  me.Name = "测试玩家";
  me.Score.Value = "1" + std::string(24, '0');  // 25 digits: below fixed 4, above fixed 5
  Answer({});
  // The player's rank of 5 among real players plus the five fixed entries with higher scores (0 to
  // 4) makes 10.
  EXPECT_EQ(texts[0]->text, "我的排名:10");
  EXPECT_EQ(texts[1]->text, "测试玩家");
  EXPECT_EQ(texts[2]->text, "1.00^E24");
  EXPECT_NE(templateLine, texts[0]->text);
}

TEST_F(RankingScreen, WithoutOwnRowThePlayerLineKeepsItsTemplate) {
  Open();
  auto texts = rc->PlayerRankModel->GetAllInChildren<eng::Text>();
  // A copy, so it keeps the old wording if the component's text changes.
  const std::string before = texts[0]->text;
  Answer({{"别人", "60000"}});
  EXPECT_EQ(texts[0]->text, before);
}

TEST_F(RankingScreen, NoAnswerKeepsSearching) {
  Open();
  // The held query gets no answer in this time, so the screen has to stay in its waiting state.
  w.h.StepSeconds(3);
  EXPECT_TRUE(rc->Searching->ActiveSelf());
  EXPECT_FALSE(rc->IsIni);
}

TEST(RankingBanner, RequestedWhenHiddenAndReportedOnce) {
  MenuWorld w{MenuWorld::Options{.ads = true}};
  w.Ready();
  // Counts events whose payload holds the word with its quotes, so a longer name that merely
  // contains it is not counted.
  const auto ranking = [&] {
    return static_cast<int>(std::count_if(
        w.publisher.events.begin(), w.publisher.events.end(),
        [](const auto& e) { return e.second.find("\"Ranking\"") != std::string::npos; }));
  };
  eng::GameObject* first = w.Open("Prefabs/Ranking");
  EXPECT_EQ(w.ads.banners.size(), 1u) << "a banner is asked for at once";
  w.h.Step(10);
  EXPECT_EQ(ranking(), 1);
  first->Get<RankingControl>()->DoClose();
  w.h.Step();

  // Opened again while the banner is still on screen: no second banner, one more event.
  ASSERT_TRUE(w.canvas->Get<BannerAd>()->IsShow);
  w.Open("Prefabs/Ranking");
  w.h.Step(10);
  EXPECT_EQ(w.ads.banners.size(), 1u);
  EXPECT_EQ(ranking(), 2);
}

TEST(RankingBoard, RowsFromTheCloudLeaderboard) {
  MenuWorld w{MenuWorld::Options{.ads = true}};
  w.Ready();
  w.cloud.SignIn("u2").keys["username"] = std::string("远方玩家");
  w.cloud.statistics["DailyScore"]["u2"] = 4.12345;
  // Makes u1 the current user again before the board is opened, after u2 was signed in to get a
  // name.
  w.cloud.currentUserId = "u1";
  RankingControl* rc = w.Open("Prefabs/Ranking")->Get<RankingControl>();
  // Waits for the cloud's answer for at most 20 frames; the check below fails if the board was not
  // built by then.
  for (int i = 0; i < 20 && !rc->IsIni; ++i) w.h.Step();
  ASSERT_TRUE(rc->IsIni);
  EXPECT_EQ(rc->T[2 * 8]->text, "远方玩家");
  // The leaderboard statistic is not the score itself: 4.12345 is turned back into a score shown
  // as 1.23^E8.
  EXPECT_EQ(rc->T[2 * 8 + 1]->text, "1.23^E8");
}

TEST(RankingBoard, ANewDaysSmallerBoardShowsNoneOfYesterdaysRows) {
  MenuWorld w{MenuWorld::Options{.ads = true}};
  w.Ready();
  w.DM->PD->HighestScore.Value = "123456789";  // the own row is looked up
  auto& board = w.cloud.statistics["DailyScore"];
  for (int i = 0; i < 13; ++i) {
    const std::string id = "y" + std::to_string(i);
    w.cloud.SignIn(id).keys["username"] = std::string("昨天" + std::to_string(i));
    // Falls from 3.9 to 3.3 in steps of 0.05, so all thirteen stay above the player's 3.1.
    board[id] = 3.9 - i * 0.05;
  }
  board["u1"] = 3.1;  // 14th yesterday, below all eight fixed entries
  w.cloud.currentUserId = "u1";
  auto open = [&] {
    RankingControl* rc = w.Open("Prefabs/Ranking")->Get<RankingControl>();
    for (int i = 0; i < 20 && !rc->IsIni; ++i) w.h.Step();
    EXPECT_TRUE(rc->IsIni);
    return rc;
  };
  RankingControl* yesterday = open();
  // Place 14 on the leaderboard plus the eight fixed entries above gives 22.
  EXPECT_EQ(yesterday->PlayerRankModel->GetAllInChildren<eng::Text>()[0]->text, "我的排名:22");
  yesterday->DoClose();
  w.h.Step();

  // A new day: two players so far, the player not among them.
  board.clear();
  w.cloud.SignIn("t1").keys["username"] = std::string("今天甲");
  w.cloud.SignIn("t2").keys["username"] = std::string("今天乙");
  board["t1"] = 4.2;
  board["t2"] = 1.1;
  RankingControl* rc = open();
  const char* const expect[13] = {kFixed[0],  kFixed[1],  kFixed[2], kFixed[3], kFixed[4],
                                  kFixed[5],  kFixed[6],  kFixed[7], "今天甲",  "今天乙",
                                  "闲置空位", "闲置空位", "闲置空位"};
  for (int j = 0; j < 13; ++j) EXPECT_EQ(rc->T[2 * j]->text, expect[j]) << "row " << j;
  auto mine = rc->PlayerRankModel->GetAllInChildren<eng::Text>();
  EXPECT_EQ(mine[0]->text, "我的排名：未上榜");
  EXPECT_EQ(mine[1]->text, "最高分超过5万可上榜");
}

}  // namespace
