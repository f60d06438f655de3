/*
 * Carries out a misbehaving callback-style call: the plan's decision becomes a posted failure, a
 * callback queued on the clock, or nothing at all.
 */
#include "services/FaultActions.h"

namespace services {

using namespace eng;  // the platform types these services implement

void MisbehaveCall(FaultClock& clock, const FaultPlan::Decision& d, std::function<void()> call,
                   std::function<void(const Error&)> failed) {
  switch (d.action) {
    case FaultRule::Action::Fail:
      // The error is copied into the task because d may be gone by the time the task runs.
      if (failed) clock.Rt().Tasks().Post([failed, e = d.error] { failed(e); });
      break;
    case FaultRule::Action::Silent:
      break;
    case FaultRule::Action::Delay:
      clock.After(d.frames, d.seconds, std::move(call));
      break;
  }
}

}  // namespace services
