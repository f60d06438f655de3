// Every cloud and platform call the main scene's data makes, failing, never answering, or
// answering late after the scene that asked is gone: the scene reaches its data or offers a
// way on (retry or back to the login), nothing resumes into a destroyed object, and the stored
// profile never goes backwards.
#include <gtest/gtest.h>

#include <string>

#include "data/DataManager.h"
#include "flow/LocalWorld.h"
#include "hardening/FaultWorld.h"
#include "hardening/StoredProfile.h"
#include "services/FaultPlan.h"
#include "services/FaultyCloud.h"
#include "services/FaultyPublisher.h"
#include "support/TempDir.h"

namespace {

struct Fault {
  const char* operation;
  services::FaultRule::Action action;
  bool platform = false;  // a publisher call (else a cloud call)
};
void PrintTo(const Fault& f, std::ostream* os) {
  *os << f.operation;
}

std::string CaseName(const Fault& f) {
  const char* a = f.action == services::FaultRule::Action::Fail     ? "Fails"
                  : f.action == services::FaultRule::Action::Silent ? "NeverAnswers"
                                                                    : "AnswersAfterTheSceneIsGone";
  return std::string(f.operation) + a;
}

using Action = services::FaultRule::Action;
const char* const kCloudCalls[] = {"CurrentUser",         "FetchObject", "SaveObject",
                                   "UpdateStatistic",     "GetResults",  "LogOut",
                                   "GetResultsAroundUser"};
const char* const kPlatformCalls[] = {"FetchProfile", "OpenNotice"};

std::vector<Fault> AllFaults() {
  std::vector<Fault> out;
  for (Action a : {Action::Fail, Action::Silent, Action::Delay}) {
    for (const char* op : kCloudCalls) out.push_back({op, a, false});
    for (const char* op : kPlatformCalls) out.push_back({op, a, true});
  }
  return out;
}

class ServiceFault : public ::testing::TestWithParam<Fault> {};

TEST_P(ServiceFault, TheSceneGoesOnAndTheProfileNeverGoesBackwards) {
  const Fault& f = GetParam();
  services::LocalServicesOptions o;
  (f.platform ? o.publisherFaults : o.cloudFaults) =
      FaultWorld::PlanFor(f.operation, f.action, 7, 240, 0);
  std::string id;
  FaultWorld w(o, [&](const std::string& dir) { id = StoreGoodProfile(dir); });
  Harness& h = w.h;
  auto& svc = w.svc;
  auto step = [&](int frames) { w.Step(frames); };
  // Signed in as on the login scene (straight on the store: the fault is for the main scene).
  ASSERT_NO_FATAL_FAILURE(w.SignIn());

  h.rt.LoadSceneNow("MainScene");
  DataManager* DM = h.rt.Find("Canvas")->Get<DataManager>();
  ASSERT_NE(DM, nullptr);
  // Ready, or a way on, within 12 s.
  for (int i = 0; i < 720 && !DM->DataIni && !w.Live("BackToLogin"); ++i) step(1);
  ASSERT_TRUE(DM->DataIni || w.Live("RetryLoad") || w.Live("BackToLogin"))
      << "the main scene is stuck without a way on";

  if (DM->DataIni) {
    // Every call the hub makes, once.
    DM->AddExp("1");
    DM->PD->Money.Add("10");
    DM->PlayerDataUpload();
    DM->TalentDataUpload();
    MyNumber score;
    score.Value = "9876543";
    DM->ScoreUpload(score);
    DM->PD->HighestScore.Value = "9876543";
    DM->GetRank();
    DM->OpenNotice();
    step(60);
    if (f.action == Action::Fail && std::string(f.operation) == "GetResults") {
      EXPECT_FALSE(DM->GetRankStart);  // a later GetRank may ask again
    }
    DM->LogOut();
    step(5);
  }
  // The faulty call was made (FetchProfile and CurrentUser stop the start-up before the rest).
  const services::FaultPlan& plan =
      f.platform ? svc->PublisherFaults()->Plan() : svc->CloudFaults()->Plan();
  EXPECT_GT(plan.Calls(f.operation), 0) << "the game never made the call";

  // The scene is left while answers are still owed; they arrive into nothing.
  h.rt.LoadScene("LoginScene");
  step(300);

  // What is stored never went back from the good profile.
  const eng::CloudObject stored = Fetch(*std::make_unique<LocalWorld>(w.dir.str()), id);
  ExpectSoundStoredProfile(stored);
  MyNumber money;
  money.Value = std::get<std::string>(*stored.Get("Money"));
  EXPECT_FALSE(MyNumber::Compare("777", money.Value)) << money.Value;
  EXPECT_GE(std::get<int32_t>(*stored.Get("Level")), 3);
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceFault, ::testing::ValuesIn(AllFaults()),
                         [](const auto& info) { return CaseName(info.param); });

}  // namespace
