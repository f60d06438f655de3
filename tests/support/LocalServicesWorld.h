#pragma once
// The game's content on the program's real local services (SQLite store, local platform with its
// analytics file, simulated ads) in a given data folder, and the way to sign in through them.
// Frames are stepped after the store has answered what was asked, so runs are deterministic.
// The flow suite's LocalWorld and the hardening suite's FaultWorld build on it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "services/LocalPublisher.h"
#include "services/LocalServices.h"
#include "services/SqliteCloud.h"
#include "support/Await.h"
#include "support/Harness.h"

struct LocalServicesWorld {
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
  // Real time let pass after each frame (the simulated ad network answers in real time).
  std::chrono::microseconds pause{0};
  // SignIn fails the test when the store does not give the cloud user (a test of a store that
  // cannot be written signs in all the same).
  bool requireCloudUser = false;

  LocalServicesWorld(const std::string& dir, services::LocalServicesOptions o) {
    o.dataDir = dir;
    svc = std::make_unique<services::LocalServices>(h.rt, TestSettings(dir), std::move(o));
  }
  ~LocalServicesWorld() { svc.reset(); }
  LocalServicesWorld(const LocalServicesWorld&) = delete;
  LocalServicesWorld& operator=(const LocalServicesWorld&) = delete;

  // One frame, after the store has answered every call made so far.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      svc->Store().WaitIdle();
      h.Step();
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
  }
  template <class Fn>
  bool StepUntil(Fn done, int frames = 300) {
    for (int i = 0; i < frames && !done(); ++i) Step();
    return done();
  }

  // What the login scene leaves behind, straight on the services: the platform's sign-in panel
  // confirmed, then the account's cloud user.
  void SignIn() {
    svc->Platform().Login();
    h.Step();
    ASSERT_TRUE(h.Press("LoginConfirm"));
    ASSERT_TRUE(svc->Platform().CurrentAccount().has_value());
    auto profile = svc->Platform().FetchProfile();
    ASSERT_TRUE(StepUntil([&] { return profile.Ready(); }));
    const eng::PlatformProfile p = profile.State()->value->value();
    auto user = svc->Store().LoginWithAccount(p.unionId, p.displayName);
    svc->Store().WaitIdle();
    ASSERT_TRUE(StepUntil([&] { return user.Ready(); }));
    if (requireCloudUser) {
      ASSERT_TRUE(Answer(user).ok());
    }
  }
};
