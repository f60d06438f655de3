// Fault-injecting wrappers around the real local services.
#include <gtest/gtest.h>

#include "services/FaultyAds.h"
#include "services/FaultyCloud.h"
#include "services/FaultyPublisher.h"
#include "services/LocalPublisher.h"
#include "services/LocalServices.h"
#include "services/SimulatedAds.h"
#include "services/SqliteCloud.h"
#include "support/Await.h"
#include "support/Harness.h"
#include "support/TempDir.h"

using services::FaultPlan;
using services::FaultRule;
using Action = services::FaultRule::Action;

TEST(FaultPlanTest, RulesMatchByOperationCallNumberAndSeededChance) {
  FaultPlan plan;
  // A rule that names an operation counts that operation's calls alone; one with an empty name
  // counts the calls of all operations. So the first rule hits the second SaveObject, and the
  // second rule hits LogOut, which is the fifth call overall although it is the first LogOut.
  plan.Add({Action::Fail, "SaveObject", 2});
  plan.Add({Action::Silent, "", 5});
  std::vector<std::string> got;
  for (const char* op : {"SaveObject", "SaveObject", "FetchObject", "SaveObject", "LogOut"}) {
    auto d = plan.Next(op);
    got.push_back(d.pass ? "pass" : d.action == Action::Fail ? "fail" : "silent");
  }
  EXPECT_EQ(got, (std::vector<std::string>{"pass", "fail", "pass", "pass", "silent"}));
  EXPECT_EQ(plan.Calls("SaveObject"), 3);

  auto draws = [](uint64_t seed) {
    FaultPlan p(seed);
    // Call number 0 ties the rule to no single call, so the chance of 0.5 applies to each of the
    // 64 calls. Equal seeds must give equal strings, and both letters must turn up, or the chance
    // would be acting as 0 or 1.
    p.Add({Action::Fail, "", 0, 0.5});
    std::string s;
    for (int i = 0; i < 64; ++i) s += p.Next("X").pass ? '.' : 'F';
    return s;
  };
  EXPECT_EQ(draws(7), draws(7));
  EXPECT_NE(draws(7).find('F'), std::string::npos);
  EXPECT_NE(draws(7).find('.'), std::string::npos);
}

namespace {

// Members are destroyed in reverse order: the wrapper goes before the store it refers to, and the
// store before the folder that holds its data. NewObject and Money talk to the store directly,
// which keeps them out of the plan's call counts.
struct FaultyCloudTest : ::testing::Test {
  TempDir dir;
  Harness h;
  services::SqliteCloud store{dir.str(), h.rt.Logger()};
  services::FaultyCloud cloud{h.rt, store, FaultPlan()};

  eng::CloudObject NewObject() {
    eng::CloudObject o;
    o.className = "PlayerData";
    o.Set("Money", std::string("0"));
    store.SaveObject(o);
    store.WaitIdle();
    return o;
  }
  std::string Money(const std::string& id) {
    auto a = store.FetchObject("PlayerData", id);
    store.WaitIdle();
    auto r = Answer(a);
    auto* v = r.ok() ? r.value().Get("Money") : nullptr;
    return v ? std::get<std::string>(*v) : "<none>";
  }
};

}  // namespace

TEST_F(FaultyCloudTest, AFailedCallNeverReachesTheStoreAndASilentOneNeverAnswers) {
  eng::CloudObject o = NewObject();
  cloud.Plan().Add({Action::Fail, "SaveObject", 1, 1, 0, 0, {services::kInjectedFault, "boom"}});
  cloud.Plan().Add({Action::Silent, "SaveObject", 2});
  o.Set("Money", std::string("100"));
  auto failed = cloud.SaveObject(o);
  // An injected failure is ready inside the call, without a frame step.
  ASSERT_TRUE(failed.Ready());
  EXPECT_EQ(Answer(failed).error().message, "boom");
  o.Set("Money", std::string("200"));
  auto silent = cloud.SaveObject(o);
  h.Step(30);
  EXPECT_FALSE(silent.Ready());
  // Still the value from NewObject: neither 100 nor 200 was written.
  EXPECT_EQ(Money(o.id), "0");
  o.Set("Money", std::string("300"));
  auto third = cloud.SaveObject(o);  // the plan is spent: straight through
  store.WaitIdle();
  EXPECT_TRUE(Answer(third).ok());
  EXPECT_EQ(Money(o.id), "300");
}

TEST_F(FaultyCloudTest, ADelayedSaveReachesTheStoreLateAndCanBeOvertaken) {
  eng::CloudObject o = NewObject();
  // The first save is held for 10 frames while the second passes. After 3 steps only "newer" is
  // stored; after 3 + 10 = 13 the held save goes out and overwrites it. It still carries "older"
  // although o was changed after the call, so the object is kept as it was passed.
  cloud.Plan().Add({Action::Delay, "SaveObject", 1, 1, 10});
  o.Set("Money", std::string("older"));
  auto older = cloud.SaveObject(o);
  o.Set("Money", std::string("newer"));
  auto newer = cloud.SaveObject(o);
  h.Step(3);
  store.WaitIdle();
  EXPECT_TRUE(newer.Ready());
  EXPECT_FALSE(older.Ready());
  EXPECT_EQ(Money(o.id), "newer");
  h.Step(10);
  store.WaitIdle();
  EXPECT_TRUE(older.Ready());
  EXPECT_EQ(Money(o.id), "older");  // what a caller's save ordering has to prevent
}

TEST(FaultyAdsTest, FailedLoadsReportTheErrorAndDelayedOnesSkipADestroyedHandle) {
  Harness h;
  services::SimulatedAdsKnobs knobs;
  // With no latency in the simulated network, the long wait below comes from the plan alone.
  knobs.latencySeconds = 0;
  services::SimulatedAds network(h.rt, knobs);
  FaultPlan plan;
  plan.Add(
      {Action::Fail, "Interstitial.Load", 1, 1, 0, 0, {services::kInjectedFault, "no network"}});
  plan.Add({Action::Delay, "Interstitial.Load", 2, 1, 20});
  services::FaultyAds ads(h.rt, network, std::move(plan));

  struct L : eng::InterstitialListener {
    std::vector<std::string> seen;
    void OnLoaded() override { seen.push_back("loaded"); }
    void OnError(const std::string& t) override { seen.push_back("error " + t); }
  };
  auto l = std::make_shared<L>();
  auto ad = ads.CreateInterstitial("100002");
  ad->SetListener(l);
  ad->Load();
  h.Step(2);
  EXPECT_EQ(l->seen, std::vector<std::string>{"error no network"});

  ad->Load();  // delayed 20 frames
  h.Step(5);
  EXPECT_EQ(l->seen.size(), 1u);
  // Destroyed after 5 of the 20 frames. The test still holds the listener, so a late callback
  // would show up in seen during the next 30 steps.
  ad.reset();
  h.Step(30);
  EXPECT_EQ(l->seen.size(), 1u);

  // The plan counts loads across handles: this is call 3 although the handle is new, so neither
  // rule applies.
  auto again = ads.CreateInterstitial("100002");
  again->SetListener(l);
  again->Load();  // third call: passes
  h.Step(3);
  EXPECT_EQ(l->seen.back(), "loaded");
}

TEST(FaultyPublisherTest, LoginFailsWithTheRulesErrorAndDroppedEventsNeverArrive) {
  TempDir dir;
  Harness h;
  services::ProgramSettings settings;
  services::LocalServicesOptions options;
  options.dataDir = dir.str();
  options.publisherFaults = FaultPlan();
  options.publisherFaults->Add({Action::Fail,
                                "Login",
                                1,
                                1,
                                0,
                                0,
                                {eng::kPlatformErrorCancelled, "cancelled by the fault"}});
  options.publisherFaults->Add({Action::Silent, "TrackEvent"});
  services::LocalServices services(h.rt, settings, options);

  auto login = h.rt.Svc().publisher->Login();
  ASSERT_TRUE(login.Ready());
  EXPECT_TRUE(eng::IsPlatformError(Answer(login).error()));
  h.rt.Svc().publisher->TrackEvent("#PlayGame", "{}");
  // Waiting first makes the absent file mean that the event was dropped, not that its write is
  // still queued.
  services.Platform().WaitIdle();
  EXPECT_FALSE(std::filesystem::exists(dir.path / "analytics.jsonl"));
}
