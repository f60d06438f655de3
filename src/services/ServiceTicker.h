#pragma once
// A component on an overlay object that calls a service every frame with the real time step
// (so the game's pause, time scale 0, does not freeze ad timers or countdowns). The service
// keeps the callback; the ticker holds it weakly, so a service that is gone is never called.

#include <functional>
#include <memory>

#include "platform/engine.h"

namespace services {

class ServiceTicker : public eng::Component {
 public:
  using Tick = std::function<void(float realDt)>;
  explicit ServiceTicker(std::weak_ptr<Tick> tick) : tick_(std::move(tick)) {}
  void OnFrame() override {
    if (auto t = tick_.lock()) (*t)(Rt().RealDeltaTime());
  }

 private:
  std::weak_ptr<Tick> tick_;
};

}  // namespace services
