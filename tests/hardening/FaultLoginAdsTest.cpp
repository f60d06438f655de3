// The login scene's service calls, the ads of the end screen, the daily sign-in and the
// banners, the notice board, and score posts and board queries, each failing, never answering,
// or answering after the screen or scene that asked is gone: a way on stays open, a retry
// works, nothing resumes into a destroyed object, nothing stored goes backwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/DataManager.h"
#include "flow/GameEnd.h"
#include "frontend/Login.h"
#include "hardening/FaultWorld.h"
#include "progression/RegisterManager.h"
#include "progression/TalentManager.h"
#include "services/FaultPlan.h"
#include "services/FaultyAds.h"
#include "services/FaultyCloud.h"
#include "services/FaultyPublisher.h"
#include "services/LocalServices.h"
#include "services/SqliteCloud.h"
#include "support/TempDir.h"

namespace {

using Action = services::FaultRule::Action;
enum class Wrapper { Cloud, Publisher, Ads };
constexpr int kDelayFrames = 240;

struct Fault {
  const char* operation;
  Wrapper wrapper;
  int firstCalls = 1;  // the first this many calls of the operation misbehave
};

const char* ActionName(Action a) {
  return FaultWorld::ActionName(a);
}

// The real local services with one fault plan, in a fresh data folder.
struct World : FaultWorld {
  World(const Fault& f, Action a) : FaultWorld(Options(f, a)) {}
  static services::LocalServicesOptions Options(const Fault& f, Action a) {
    services::LocalServicesOptions o;
    services::FaultPlan plan = PlanFor(f.operation, a, 11, kDelayFrames, f.firstCalls);
    switch (f.wrapper) {
      case Wrapper::Cloud:
        o.cloudFaults = plan;
        break;
      case Wrapper::Publisher:
        o.publisherFaults = plan;
        break;
      case Wrapper::Ads:
        o.adsFaults = plan;
        break;
    }
    return o;
  }

  const services::FaultPlan& Plan(Wrapper w) {
    return w == Wrapper::Cloud       ? svc->CloudFaults()->Plan()
           : w == Wrapper::Publisher ? svc->PublisherFaults()->Plan()
                                     : svc->AdsFaults()->Plan();
  }
  Login* TheLogin() {
    eng::GameObject* c = h.rt.Find("Canvas");
    return c ? c->Get<Login>() : nullptr;
  }

  // A player on the login scene: answers the prompt and the platform's panels at once, and
  // presses whichever of the scene's buttons is offered after half a second of waiting.
  // True once the main scene is ready.
  int idle = 0;
  bool PlayerGetsIn(int frames) {
    for (int i = 0; i < frames; ++i) {
      if (h.rt.SceneName() == "MainScene") {
        DataManager* hub = Hub();
        if (hub && hub->DataIni) return true;
      } else if (Live("LoginConfirm")) {  // the platform's panels lie over the scene
        h.Press("LoginConfirm");
      } else if (Live("VerifyConfirm")) {
        h.Press("VerifyConfirm");
      } else if (Live("AgreeButton")) {
        h.Press("AgreeButton");
      } else if (Login* login = TheLogin(); login && ++idle > 30) {
        idle = 0;
        if (login->FCMButton->interactable)
          h.Press(login->FCMButton->Object());
        else if (login->LoginButton->interactable)
          h.Press(login->LoginButton->Object());
      }
      Step();
    }
    return false;
  }
};

// ---------------------------------------------------------------- the login scene

const Fault kLoginCalls[] = {
    {"Login", Wrapper::Publisher},
    {"FetchProfile", Wrapper::Publisher},     // the one after the platform login
    {"FetchProfile", Wrapper::Publisher, 2},  // and the verification's
    {"LoginWithAccount", Wrapper::Cloud},
    {"CurrentUser", Wrapper::Cloud, 2},  // the account check runs twice on a visit
    {"AntiAddictionStart", Wrapper::Publisher},
};

struct LoginCase {
  Fault fault;
  Action action;
};
void PrintTo(const LoginCase& c, std::ostream* os) {
  *os << c.fault.operation << " " << ActionName(c.action);
}

std::vector<LoginCase> LoginCases() {
  std::vector<LoginCase> out;
  for (Action a : {Action::Fail, Action::Silent, Action::Delay})
    for (const Fault& f : kLoginCalls) out.push_back({f, a});
  return out;
}

class LoginFault : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginFault, ThePlayerStillGetsIntoTheGame) {
  const auto& [fault, action] = GetParam();
  World w(fault, action);
  w.h.rt.LoadSceneNow("LoginScene");
  if (action == Action::Delay) {
    // The scene is left (as a log-out reloads it) while the answer is owed; it arrives into
    // nothing, and the new visit works.
    for (int i = 0; i < 600 && w.Plan(fault.wrapper).Calls(fault.operation) < fault.firstCalls; ++i)
      w.PlayerGetsIn(1);
    ASSERT_GE(w.Plan(fault.wrapper).Calls(fault.operation), fault.firstCalls)
        << "the scene never made the call";
    ASSERT_NE(w.h.rt.SceneName(), "MainScene");
    w.h.rt.LoadScene("LoginScene");
    w.Step(kDelayFrames + 60);
  }
  EXPECT_TRUE(w.PlayerGetsIn(60 * 60))
      << "the login scene left the player without a way on: " << w.h.rt.SceneName() << " / "
      << [&] {
           std::string all;
           for (const std::string& t : w.h.Texts()) all += t + "|";
           return all;
         }();
  EXPECT_GE(w.Plan(fault.wrapper).Calls(fault.operation), fault.firstCalls);
}

INSTANTIATE_TEST_SUITE_P(Table, LoginFault, ::testing::ValuesIn(LoginCases()),
                         [](const auto& info) {
                           const LoginCase& c = info.param;
                           return std::string(c.fault.operation) +
                                  std::to_string(c.fault.firstCalls) + ActionName(c.action);
                         });

// ---------------------------------------------------------------- ads of the end screen's
// revives and of the daily sign-in

struct AdCase {
  const char* operation;
  Action action;
  bool signIn;  // the daily sign-in's claim (else the end screen's revive)
};
void PrintTo(const AdCase& c, std::ostream* os) {
  *os << c.operation << " " << ActionName(c.action) << (c.signIn ? " sign-in" : " revive");
}

std::vector<AdCase> AdCases() {
  std::vector<AdCase> out;
  for (bool signIn : {false, true})
    for (Action a : {Action::Fail, Action::Silent, Action::Delay})
      for (const char* op :
           {"Interstitial.Load", "Interstitial.Show", "RewardVideo.Load", "RewardVideo.Show"})
        out.push_back({op, a, signIn});
  return out;
}

class AdFault : public ::testing::TestWithParam<AdCase> {};

// A faulty ad grants nothing it should not, the screen can always be closed, an answer after
// it closed grants nothing, and the next screen's ad (which works) pays.
TEST_P(AdFault, TheScreenClosesAndTheNextAdPays) {
  const AdCase& c = GetParam();
  World w({c.operation, Wrapper::Ads}, c.action);
  ASSERT_NO_FATAL_FAILURE(w.EnterMainScene());
  DataManager* DM = w.Hub();
  eng::GameObject* canvas = w.h.rt.Find("Canvas");
  const std::string op = c.operation;
  const bool video = op.starts_with("RewardVideo");
  // The interstitial's revive and claim are granted in the frame the ad is asked to show.
  const bool grantedByShowing = op == "Interstitial.Show";

  // Opens the screen and presses its ad button; the screen's object.
  auto open = [&]() -> eng::GameObject* {
    if (c.signIn) {
      DM->MyRegister->HasRegistered = video ? 2 : 1;
      if (!w.h.Press("OpenRegister")) return nullptr;
      w.Step(2);
      auto screens = canvas->GetAllInChildren<RegisterManager>();
      if (screens.empty() || !w.h.Press("Claim")) return nullptr;
      return &screens.front()->Object();
    }
    DM->NewGame();
    DM->Gaming = true;
    DM->GS->ReviveTimes = video ? 3 : 1;
    eng::GameObject* end = w.h.rt.Spawn(*w.h.rt.LoadTemplate("Prefabs/GameEnd"), canvas);
    w.Step();
    return end && w.h.Press("ReviveButton") ? end : nullptr;
  };
  auto granted = [&] {
    return c.signIn ? DM->MyRegister->HasRegistered == (video ? 3 : 2)
                    : DM->GS->ReviveTimes == (video ? 4 : 2);
  };
  // Frames; the player closes an ad after it has been on screen for a second.
  int adFrames = 0;
  auto play = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      eng::GameObject* close = w.h.rt.Find("AdClose");
      adFrames = close && close->IsAlive() ? adFrames + 1 : 0;
      if (adFrames > 60) w.h.Press(*close);
      w.Step();
    }
  };

  const std::string adExpBefore = DM->PD->AdExp.Value;
  eng::GameObject* screen = open();
  ASSERT_NE(screen, nullptr);
  const eng::ObjectId screenId = screen->Id();
  play(c.action == Action::Delay ? 10 : 180);
  if (c.action != Action::Delay && !grantedByShowing) {
    EXPECT_FALSE(granted()) << "granted without an ad";
  }
  if (w.h.rt.Find(screenId)) {
    // The player closes the screen; an answer still owed comes to nothing.
    ASSERT_TRUE(w.h.Press(*screen->FindChild(c.signIn ? "Close" : "CloseButton")));
    w.Step();
    EXPECT_EQ(w.h.rt.Find(screenId), nullptr) << "the screen cannot be closed";
    const bool grantedAtClose = granted();
    play(kDelayFrames + 120);
    EXPECT_EQ(granted(), grantedAtClose) << "granted after the screen closed";
  } else {
    EXPECT_TRUE(grantedByShowing) << "the screen went without a grant";
  }
  EXPECT_GT(w.Plan(Wrapper::Ads).Calls(op), 0) << "the ad was never asked for";
  EXPECT_FALSE(MyNumber::Compare(adExpBefore, DM->PD->AdExp.Value)) << "AdExp went back";

  // The next screen: its ad answers and pays.
  for (eng::GameObject* o : canvas->Children())
    if (o->Name().find("GameStage") != std::string::npos) w.h.rt.Destroy(*o);
  w.Step();
  DM->Gaming = false;
  screen = open();
  ASSERT_NE(screen, nullptr);
  play(300);
  EXPECT_TRUE(granted()) << "a fault of an earlier screen blocks the next ad";
}

INSTANTIATE_TEST_SUITE_P(Table, AdFault, ::testing::ValuesIn(AdCases()), [](const auto& info) {
  std::string name = std::string(info.param.signIn ? "SignIn" : "Revive") + info.param.operation +
                     ActionName(info.param.action);
  std::erase(name, '.');
  return name;
});

// ---------------------------------------------------------------- the notice board

TEST(NoticeFault, AFailureShowsItsTextAndSilenceLeavesTheMenuUsable) {
  for (Action a : {Action::Fail, Action::Silent, Action::Delay}) {
    SCOPED_TRACE(ActionName(a));
    World w({"OpenNotice", Wrapper::Publisher}, a);
    ASSERT_NO_FATAL_FAILURE(w.EnterMainScene());
    ASSERT_TRUE(w.h.Press("NoticeShow"));
    w.Step(5);
    if (a == Action::Fail) {
      EXPECT_EQ(w.Hub()->Label->text, "injected fault");
    }
    // The menu still answers: the talent screen opens.
    EXPECT_TRUE(w.h.Press("OpenTalentShow"));
    w.Step(2);
    EXPECT_GT(w.h.rt.Find("Canvas")->GetAllInChildren<TalentManager>().size(), 0u);
    // The scene goes while the board is owed.
    w.h.rt.LoadScene("LoginScene");
    w.Step(kDelayFrames + 30);
    EXPECT_EQ(w.h.rt.SceneName(), "LoginScene");
  }
}

}  // namespace
