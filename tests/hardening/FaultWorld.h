#pragma once
// What the fault scenarios share: the real local services with fault plans in a fresh data
// folder, a frame step that lets the store's worker finish, and the way into the main scene.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/DataManager.h"
#include "services/FaultPlan.h"
#include "services/LocalServices.h"
#include "support/LocalServicesWorld.h"
#include "support/TempDir.h"

// The data folder, made (and prepared) before the services open it.
struct FaultFolder {
  TempDir dir;
  explicit FaultFolder(const std::function<void(const std::string&)>& prepare) {
    if (prepare) prepare(dir.str());
  }
};

struct FaultWorld : FaultFolder, LocalServicesWorld {
  using Action = services::FaultRule::Action;

  // `prepare` runs on the empty data folder before the services open it.
  explicit FaultWorld(services::LocalServicesOptions o,
                      const std::function<void(const std::string&)>& prepare = {})
      : FaultFolder(prepare), LocalServicesWorld(dir.str(), std::move(o)) {
    requireCloudUser = true;
  }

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

  // Signed in, then the main scene with its data ready.
  void EnterMainScene() {
    ASSERT_NO_FATAL_FAILURE(SignIn());
    h.rt.LoadSceneNow("MainScene");
    for (int i = 0; i < 120 && !(Hub() && Hub()->DataIni); ++i) Step();
    ASSERT_TRUE(Hub() && Hub()->DataIni);
  }
};
