#pragma once
// What the fault wrappers do with a call their plan does not let pass: fail it with the
// rule's error, run it only after the rule's delay, or leave it unanswered for good.

#include <functional>

#include "platform/task.h"
#include "services/FaultClock.h"
#include "services/FaultPlan.h"

namespace services {

// For a call that answers through an Async: the answer fails at once, is the call's own after
// the delay, or never comes.
template <class T>
eng::Async<T> MisbehaveAsync(FaultClock& clock, const FaultPlan::Decision& d,
                             std::function<eng::Async<T>()> call) {
  auto [promise, async] = eng::MakeAsync<T>();
  switch (d.action) {
    case FaultRule::Action::Fail:
      promise.Set(T(d.error));
      break;
    case FaultRule::Action::Silent:
      break;
    case FaultRule::Action::Delay:
      clock.After(d.frames, d.seconds, [call, p = promise] { ForwardAsync(call(), p); });
      break;
  }
  return async;
}

// For a call that answers through callbacks: `failed` (if any, posted to the main thread) gets
// a failing rule's error; a delayed call runs after the delay; a silent one never runs.
void MisbehaveCall(FaultClock& clock, const FaultPlan::Decision& d, std::function<void()> call,
                   std::function<void(const eng::Error&)> failed);

}  // namespace services
