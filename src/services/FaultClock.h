#pragma once
// Runs callbacks on the main thread after a number of frames and/or seconds of real time, for
// the fault wrappers' delays. What is still waiting when the clock is destroyed never runs.
// Create after the runtime, destroy before it.

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "services/ServiceTicker.h"

namespace services {

class FaultClock {
 public:
  explicit FaultClock(eng::Runtime& rt);
  ~FaultClock();
  FaultClock(const FaultClock&) = delete;
  FaultClock& operator=(const FaultClock&) = delete;

  void After(int frames, float seconds, std::function<void()> fn);  // main thread
  eng::Runtime& Rt() { return rt_; }
  size_t Waiting() const { return waiting_.size(); }

 private:
  struct Item {
    int frames;
    float seconds;
    std::function<void()> fn;
  };
  void Tick(float dt);
  eng::Runtime& rt_;
  std::vector<Item> waiting_;
  std::shared_ptr<ServiceTicker::Tick> tick_;
  eng::ObjectId ticker_;
};

}  // namespace services
