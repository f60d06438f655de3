/*
 * Decides the fate of a call by counting it, then trying the rules in the order they were added
 * until one matches on name, number and chance. The counters and the random generator carry over
 * between calls, so the outcome depends on the sequence of calls as well as on the seed.
 */
#include "services/FaultPlan.h"

namespace services {

using namespace eng;  // the platform types these services implement

FaultPlan::Decision FaultPlan::Next(const std::string& operation) {
  // Counting comes before the rules are tried, so the first call is number 1 and calls that pass
  // count too.
  int nth = ++perOperation_[operation];
  ++total_;
  for (auto& r : rules_) {
    if (!r.operation.empty() && r.operation != operation) continue;
    // After FetchObject, SaveObject, SaveObject, the last call is number 2 for a SaveObject rule
    // but number 3 for a rule without a name.
    int count = r.operation.empty() ? total_ : nth;
    if (r.callNumber != 0 && r.callNumber != count) continue;
    if (r.chance < 1) {
      // The top 53 bits scaled by 2^-53 give a u from 0 up to but not including 1. A chance of 0.1
      // applies when u is below 0.1; a chance of 1 draws nothing, so it leaves the random sequence
      // untouched.
      double u = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
      if (u >= r.chance) continue;
    }
    Decision d;
    d.pass = false;
    d.action = r.action;
    d.error = r.error;
    d.frames = r.delayFrames;
    d.seconds = r.delaySeconds;
    return d;
  }
  return {};
}

int FaultPlan::Calls(const std::string& operation) const {
  auto it = perOperation_.find(operation);
  return it == perOperation_.end() ? 0 : it->second;
}

FaultPlan FaultPlan::FromSettings(const FaultKnobs& k) {
  FaultPlan plan(k.seed);
  // The order matters because the first match wins: with both chances at 0.1, silence takes 10 %
  // of calls and failure 10 % of the remaining 90 %, so 9 %. The delay has chance 1 and catches
  // the rest.
  if (k.silentChance > 0) plan.Add({FaultRule::Action::Silent, "", 0, k.silentChance});
  if (k.failChance > 0) plan.Add({FaultRule::Action::Fail, "", 0, k.failChance});
  if (k.delaySeconds > 0)
    plan.Add({FaultRule::Action::Delay, "", 0, 1, 0, static_cast<float>(k.delaySeconds)});
  return plan;
}

}  // namespace services
