#pragma once
// When a fault-injecting wrapper misbehaves: rules matched against each call by operation
// name and call number, or by chance (a generator seeded for reproducible runs).
//
//   FaultPlan plan(seed);
//   plan.Add({FaultRule::Action::Fail, "SaveObject", 2});          // the 2nd SaveObject fails
//   plan.Add({FaultRule::Action::Delay, "FetchObject", 0, 1, 30});  // every fetch: 30 frames
//   plan.Add({FaultRule::Action::Silent, "", 0, 0.1});              // 10 % never answer
//
// The first matching rule decides. A delayed call reaches the service only after the delay
// (so delays can reorder calls); a silent call never reaches it and never answers.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/task.h"
#include "services/Settings.h"

namespace services {

enum : int { kInjectedFault = 70000 };  // the code of an injected failure

struct FaultRule {
  enum class Action { Fail, Delay, Silent };
  Action action = Action::Fail;
  std::string operation;  // "" = every operation
  int callNumber = 0;     // 1-based, counting calls of `operation` (or all calls); 0 = any
  double chance = 1;      // of applying, once the call matches
  int delayFrames = 0;
  float delaySeconds = 0;  // real time
  eng::Error error{kInjectedFault, "injected fault"};
};

class FaultPlan {
 public:
  explicit FaultPlan(uint64_t seed = 1) : rng_(seed) {}
  FaultPlan& Add(FaultRule r) {
    rules_.push_back(std::move(r));
    return *this;
  }
  bool Empty() const { return rules_.empty(); }

  struct Decision {
    bool pass = true;
    FaultRule::Action action = FaultRule::Action::Fail;
    eng::Error error;
    int frames = 0;
    float seconds = 0;
  };
  // Counts the call and decides what happens to it.
  Decision Next(const std::string& operation);
  int Calls(const std::string& operation) const;  // calls seen so far of that operation

  // A plan from the settings' fault knobs (chance of failing, of never answering, a delay).
  static FaultPlan FromSettings(const FaultKnobs& k);

 private:
  std::vector<FaultRule> rules_;
  std::map<std::string, int> perOperation_;
  int total_ = 0;
  std::mt19937_64 rng_;
};

// Completes `outer` with the result of `inner` when that arrives (any thread).
template <class T>
void ForwardAsync(const eng::Async<T>& inner, eng::Promise<T> outer) {
  auto s = inner.State();
  auto take = [s] {
    std::lock_guard lock(s->m);
    return *s->value;
  };
  {
    std::lock_guard lock(s->m);
    if (!s->value) {
      s->ready = [take, outer] { outer.Set(take()); };
      return;
    }
  }
  outer.Set(take());
}

}  // namespace services
