// The banners (the ranking screen's and the timed menu banner) and the leaderboard calls (the
// end screen's score post, the ranking screen's query), each failing, never answering, or
// answering after the screen that asked is gone or while a run is played: the screens close
// and reopen, no view event is sent for a banner never shown, no banner stays up in a run,
// the ranking screen can ask again after a failure, and the best score never goes backwards.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "ads/AutoBannerAd.h"
#include "ads/BannerAd.h"
#include "data/DataManager.h"
#include "hardening/FaultWorld.h"
#include "progression/RankingControl.h"
#include "services/FaultPlan.h"
#include "services/FaultyAds.h"
#include "services/FaultyCloud.h"
#include "services/LocalServices.h"
#include "services/SqliteCloud.h"
#include "support/Await.h"
#include "support/TempDir.h"

namespace {

using Action = services::FaultRule::Action;
constexpr int kDelayFrames = 240;

const char* ActionName(Action a) {
  return FaultWorld::ActionName(a);
}

// The real local services; the first call of `operation` misbehaves, on the ads or the cloud.
struct World : FaultWorld {
  bool ads;

  World(const char* operation, Action a, bool onAds)
      : FaultWorld(Options(operation, a, onAds)), ads(onAds) {
    pause = std::chrono::microseconds(300);  // the simulated network answers in real time
  }
  static services::LocalServicesOptions Options(const char* operation, Action a, bool onAds) {
    services::LocalServicesOptions o;
    (onAds ? o.adsFaults : o.cloudFaults) = PlanFor(operation, a, 13, kDelayFrames);
    return o;
  }

  const services::FaultPlan& Plan() {
    return ads ? svc->AdsFaults()->Plan() : svc->CloudFaults()->Plan();
  }
  template <class Pred>
  bool StepUntil(Pred done, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  RankingControl* Ranking() {
    auto all = Canvas()->GetAllInChildren<RankingControl>();
    return all.empty() ? nullptr : all.front();
  }
  bool BannerUp() { return h.rt.Shared<BannerAd::SharedFlags>().isShow; }
  int Events(const std::string& fragment) {
    int n = 0;
    for (const std::string& l : h.rt.Logger().Lines())
      if (l.find(fragment) != std::string::npos) ++n;
    return n;
  }
  // Closes the open ranking screen with its close button; true when it is gone.
  bool CloseRanking() {
    RankingControl* rc = Ranking();
    if (!rc) return false;
    const eng::ObjectId id = rc->Object().Id();
    eng::GameObject* close = rc->Object().FindChild("Close");
    if (!close) {
      for (eng::GameObject* o : rc->Object().Children())
        if ((close = o->FindChild("Close"))) break;
    }
    if (!close || !h.Press(*close)) return false;
    Step();
    return h.rt.Find(id) == nullptr;
  }
};

const char* const kRankingEvent = "\"#AdPos\":\"Ranking\"";
const char* const kAutoEvent = "\"#AdPos\":\"Auto\"";

// ---------------------------------------------------------------- banners

struct BannerCase {
  Action action;
  bool ranking;  // the ranking screen's banner (else the timed menu banner)
};
void PrintTo(const BannerCase& c, std::ostream* os) {
  *os << ActionName(c.action) << (c.ranking ? " ranking" : " auto");
}

std::vector<BannerCase> BannerCases() {
  std::vector<BannerCase> out;
  for (bool ranking : {true, false})
    for (Action a : {Action::Fail, Action::Silent, Action::Delay}) out.push_back({a, ranking});
  return out;
}

class BannerFault : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerFault, NoEventWithoutABannerNoneInARunAndTheNextOneShows) {
  const BannerCase& c = GetParam();
  World w("Banner.LoadAndShow", c.action, true);
  ASSERT_NO_FATAL_FAILURE(w.EnterMainScene());
  DataManager* DM = w.Hub();
  AutoBannerAd* autoBanner = w.Canvas()->Get<AutoBannerAd>();
  ASSERT_NE(autoBanner, nullptr);
  const char* event = c.ranking ? kRankingEvent : kAutoEvent;

  // The banner is asked for: the ranking screen opens, or the menu has waited long enough.
  if (c.ranking) {
    ASSERT_TRUE(w.h.Press("SearchRank"));
  } else {
    autoBanner->Timer = 14.9f;
  }
  ASSERT_TRUE(w.StepUntil([&] { return w.Plan().Calls("Banner.LoadAndShow") > 0; }, 60))
      << "the banner was never asked for";

  if (c.action == Action::Delay) {
    // The screen closes and a run starts before the banner is exposed.
    if (c.ranking) {
      EXPECT_TRUE(w.CloseRanking()) << "the ranking screen cannot be closed";
    }
    DM->Gaming = true;
    w.Step(kDelayFrames + 60);
    EXPECT_FALSE(w.BannerUp()) << "a late banner stays up during the run";
    EXPECT_EQ(w.Events(kRankingEvent), 0) << "a view event for the closed screen's banner";
    DM->Gaming = false;
  } else {
    w.Step(120);
    EXPECT_FALSE(w.BannerUp());
    EXPECT_EQ(w.Events(event), 0) << "a view event for a banner never shown";
    if (c.ranking) {
      EXPECT_TRUE(w.CloseRanking()) << "the ranking screen cannot be closed";
    }
  }

  // The next banner (which works) shows, and its view event is sent once.
  const int before = w.Events(event);
  if (c.ranking) {
    ASSERT_TRUE(w.h.Press("SearchRank"));
    w.Step();
    ASSERT_NE(w.Ranking(), nullptr) << "the ranking screen does not reopen";
  } else {
    autoBanner->Timer = 14.9f;
  }
  EXPECT_TRUE(w.StepUntil([&] { return w.BannerUp() && w.Events(event) > before; }, 600))
      << "a fault of an earlier banner blocks the next one";
  w.Step(5);
  EXPECT_EQ(w.Events(event), before + 1);
  if (c.ranking) {
    EXPECT_TRUE(w.CloseRanking());
  }
  // A run closes it.
  DM->Gaming = true;
  w.Step(3);
  EXPECT_FALSE(w.BannerUp()) << "a banner stays up during the run";
}

INSTANTIATE_TEST_SUITE_P(Table, BannerFault, ::testing::ValuesIn(BannerCases()),
                         [](const auto& info) {
                           return std::string(info.param.ranking ? "Ranking" : "Auto") +
                                  ActionName(info.param.action);
                         });

// ---------------------------------------------------------------- score post and board query

struct RankCase {
  const char* operation;
  Action action;
};
void PrintTo(const RankCase& c, std::ostream* os) {
  *os << c.operation << " " << ActionName(c.action);
}

std::vector<RankCase> RankCases() {
  std::vector<RankCase> out;
  for (Action a : {Action::Fail, Action::Silent, Action::Delay})
    for (const char* op : {"UpdateStatistic", "GetResults", "GetResultsAroundUser"})
      out.push_back({op, a});
  return out;
}

class RankFault : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankFault, TheScreensCloseAskAgainAndTheBestScoreHolds) {
  const RankCase& c = GetParam();
  World w(c.operation, c.action, false);
  ASSERT_NO_FATAL_FAILURE(w.EnterMainScene());
  DataManager* DM = w.Hub();
  const std::string op = c.operation;
  const std::string best = "123456789";

  // A run ends with a new best score; the end screen closes and posts it.
  DM->NewGame();
  DM->Gaming = true;
  DM->GS->Score.Value = best;
  eng::GameObject* end = w.h.rt.Spawn(*w.h.rt.LoadTemplate("Prefabs/GameEnd"), w.Canvas());
  ASSERT_NE(end, nullptr);
  const eng::ObjectId endId = end->Id();
  w.Step();
  ASSERT_TRUE(w.h.Press("CloseButton"));
  w.Step();
  EXPECT_EQ(w.h.rt.Find(endId), nullptr) << "the end screen cannot be closed";
  EXPECT_EQ(DM->PD->HighestScore.Value, best);
  EXPECT_GT(w.svc->CloudFaults()->Plan().Calls("UpdateStatistic"), 0) << "no score post";

  // The ranking screen asks for the board.
  ASSERT_TRUE(w.h.Press("SearchRank"));
  ASSERT_TRUE(w.StepUntil([&] { return w.Plan().Calls(op) > 0 || DM->GetRankSucceed; }, 120));
  const bool queryFaulted = op != "UpdateStatistic";
  if (c.action == Action::Delay) {
    // The screen goes while the answer is owed; it arrives into the hub alone.
    ASSERT_TRUE(w.CloseRanking()) << "the ranking screen cannot be closed";
    w.Step(kDelayFrames + 60);
  } else {
    w.Step(60);
    if (queryFaulted) {
      EXPECT_FALSE(DM->GetRankSucceed) << "a faulty query reported as a board";
      ASSERT_NE(w.Ranking(), nullptr);
      EXPECT_FALSE(w.Ranking()->IsIni);
      if (c.action == Action::Fail) {
        EXPECT_FALSE(DM->GetRankStart) << "a failed query blocks every later one";
      }
    }
    ASSERT_TRUE(w.CloseRanking()) << "the ranking screen cannot be closed";
    // A query that never answers is given up after a while, so a later visit can ask again.
    if (queryFaulted && c.action == Action::Silent) w.Step(11 * 60);
  }

  // A new visit of the ranking screen: after a failure, a late answer or a silent query, it
  // gets the board.
  ASSERT_TRUE(w.h.Press("SearchRank"));
  w.Step();
  ASSERT_NE(w.Ranking(), nullptr) << "the ranking screen does not reopen";
  EXPECT_TRUE(w.StepUntil([&] { return w.Ranking()->IsIni; }, 300))
      << "the ranking screen never gets the board";
  EXPECT_TRUE(w.CloseRanking());
  w.Step(kDelayFrames);

  // The best score held, in play and in the store.
  EXPECT_EQ(DM->PD->HighestScore.Value, best);
  DM->PlayerDataUpload();
  w.Step(10);
  auto fetched = w.svc->Store().FetchObject("PlayerData", DM->PlayerDataObjectId);
  w.svc->Store().WaitIdle();
  auto stored = Answer(fetched);
  ASSERT_TRUE(stored.ok());
  const auto* value = stored.value().Get("HighestScore");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::get<std::string>(*value), best);
}

INSTANTIATE_TEST_SUITE_P(Table, RankFault, ::testing::ValuesIn(RankCases()), [](const auto& info) {
  return std::string(info.param.operation) + ActionName(info.param.action);
});

}  // namespace
