#pragma once
// The test scene of FlowWorld on the program's real local services (SQLite store, local
// platform with its analytics file, simulated ads) in a given data folder, optionally with the
// cloud wrapped in a fault plan. Frames are stepped after the store has answered what was
// asked, so runs are deterministic.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "flow/FlowWorld.h"
#include "services/LocalPublisher.h"
#include "services/LocalServices.h"
#include "services/SqliteCloud.h"

struct LocalWorld {
  static services::ProgramSettings TestSettings(const std::string& dir) {
    services::ProgramSettings s;
    s.dataDir = dir;
    s.localAccount.displayName = "小明";
    s.simulatedAds.latencySeconds = 0.05f;
    s.simulatedAds.fillRate = 1;
    s.simulatedAds.rewardVideoSeconds = 0.3f;
    s.muted = true;
    return s;
  }

  Harness h{Harness::WithContent};
  std::unique_ptr<services::LocalServices> svc;
  eng::GameObject* canvas = nullptr;
  DataManager* DM = nullptr;

  explicit LocalWorld(const std::string& dir, std::optional<services::FaultPlan> cloudFaults = {}) {
    services::LocalServicesOptions o;
    o.dataDir = dir;
    o.cloudFaults = std::move(cloudFaults);
    svc = std::make_unique<services::LocalServices>(h.rt, TestSettings(dir), std::move(o));
    h.rt.RegisterScene("FlowTest", [this](eng::Runtime& rt) {
      canvas = &BuildTestCanvas(rt, false);
      DM = canvas->Get<DataManager>();
    });
  }

  // One frame, after the store has answered every call made so far.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      svc->Store().WaitIdle();
      h.Step();
    }
  }
  template <class Fn>
  bool StepUntil(Fn done, int frames = 300) {
    for (int i = 0; i < frames && !done(); ++i) Step();
    return done();
  }

  // What the login scene does: the platform's sign-in panel, then the cloud user.
  void SignIn() {
    svc->Platform().Login();
    h.Step();
    ASSERT_TRUE(h.Press("LoginConfirm"));
    ASSERT_TRUE(svc->Platform().CurrentAccount().has_value());
    auto profile = svc->Platform().FetchProfile();
    ASSERT_TRUE(StepUntil([&] { return profile.Ready(); }));
    auto p = profile.State()->value->value();
    auto user = svc->Store().LoginWithAccount(p.unionId, p.displayName);
    ASSERT_TRUE(StepUntil([&] { return user.Ready(); }));
  }

  // The main scene's stand-in; true once the hub's data is ready.
  bool Start() {
    h.rt.LoadSceneNow("FlowTest");
    return StepUntil([&] { return DM->DataIni; });
  }
};
