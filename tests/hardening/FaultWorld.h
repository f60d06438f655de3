#pragma once
// What the fault scenarios share: the real local services with fault plans in a fresh data
// folder, a frame step that lets the store's worker finish, and the way into the main scene.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "data/DataManager.h"
#include "flow/LocalWorld.h"
#include "services/FaultPlan.h"
#include "services/LocalServices.h"
#include "services/SqliteCloud.h"
#include "support/Await.h"
#include "support/Harness.h"
#include "support/TempDir.h"

struct FaultWorld {
  using Action = services::FaultRule::Action;

  TempDir dir;
  Harness h{Harness::WithContent};
  std::unique_ptr<services::LocalServices> svc;
  // Real time let pass after each frame (the simulated ad network answers in real time).
  std::chrono::microseconds pause{0};

  // `prepare` runs on the empty data folder before the services open it.
  explicit FaultWorld(services::LocalServicesOptions o,
                      const std::function<void(const std::string&)>& prepare = {}) {
    if (prepare) prepare(dir.str());
    o.dataDir = dir.str();
    svc = std::make_unique<services::LocalServices>(h.rt, LocalWorld::TestSettings(dir.str()), o);
  }
  ~FaultWorld() { svc.reset(); }

  // The first `firstCalls` calls of `operation` misbehave with `action` (0: every call).
  static services::FaultPlan PlanFor(const char* operation, Action action, uint64_t seed,
                                     int delayFrames, int firstCalls = 1) {
    services::FaultPlan plan(seed);
    for (int n = firstCalls == 0 ? 0 : 1; n <= firstCalls; ++n) {
      services::FaultRule r;
      r.action = action;
      r.operation = operation;
      r.callNumber = n;
      r.delayFrames = delayFrames;
      plan.Add(r);
    }
    return plan;
  }
  static const char* ActionName(Action a) {
    return a == Action::Fail ? "Fails" : a == Action::Silent ? "NeverAnswers" : "AnswersLate";
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      svc->Store().WaitIdle();
      h.Step();
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
  }
  // The live, shown object of that name.
  bool Live(const char* name) {
    eng::GameObject* o = h.rt.Find(name);
    if (!o || !o->IsAlive()) return false;
    for (eng::GameObject* p = o; p; p = p->Parent())
      if (!p->Active()) return false;
    return true;
  }
  eng::GameObject* Canvas() { return h.rt.Find("Canvas"); }
  DataManager* Hub() {
    eng::GameObject* c = Canvas();
    return c ? c->Get<DataManager>() : nullptr;
  }

  // What the login scene leaves behind, straight on the services: the platform account signed
  // in and its cloud user.
  void SignIn() {
    svc->Platform().Login();
    h.Step();
    ASSERT_TRUE(h.Press("LoginConfirm"));
    auto profile = svc->Platform().FetchProfile();
    for (int i = 0; i < 60 && !profile.Ready(); ++i) Step();
    ASSERT_TRUE(profile.Ready());
    const eng::PlatformProfile p = profile.State()->value->value();
    auto user = svc->Store().LoginWithAccount(p.unionId, p.displayName);
    svc->Store().WaitIdle();
    ASSERT_TRUE(Answer(user).ok());
  }
  // Signed in, then the main scene with its data ready.
  void EnterMainScene() {
    ASSERT_NO_FATAL_FAILURE(SignIn());
    h.rt.LoadSceneNow("MainScene");
    for (int i = 0; i < 120 && !(Hub() && Hub()->DataIni); ++i) Step();
    ASSERT_TRUE(Hub() && Hub()->DataIni);
  }
};
