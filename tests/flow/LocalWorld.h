#pragma once
// The test scene of FlowWorld on the program's real local services (SQLite store, local
// platform with its analytics file, simulated ads) in a given data folder, optionally with the
// cloud wrapped in a fault plan. Frames are stepped after the store has answered what was
// asked, so runs are deterministic.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "flow/FlowWorld.h"
#include "services/FaultPlan.h"
#include "services/LocalServices.h"
#include "support/LocalServicesWorld.h"

struct LocalWorld : LocalServicesWorld {
  eng::GameObject* canvas = nullptr;
  DataManager* DM = nullptr;

  explicit LocalWorld(const std::string& dir, std::optional<services::FaultPlan> cloudFaults = {})
      : LocalServicesWorld(dir, Options(std::move(cloudFaults))) {
    h.rt.RegisterScene("FlowTest", [this](eng::Runtime& rt) {
      canvas = &BuildTestCanvas(rt, false);
      DM = canvas->Get<DataManager>();
    });
  }

  // The main scene's stand-in; true once the hub's data is ready.
  bool Start() {
    h.rt.LoadSceneNow("FlowTest");
    return StepUntil([&] { return DM->DataIni; });
  }

 private:
  static services::LocalServicesOptions Options(std::optional<services::FaultPlan> cloudFaults) {
    services::LocalServicesOptions o;
    o.cloudFaults = std::move(cloudFaults);
    return o;
  }
};
