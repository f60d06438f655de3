#pragma once
// A cloud that misbehaves on purpose around a real one, following a FaultPlan: a call fails
// with the rule's error (the inner store never sees it), is delayed (it reaches the inner
// store only after the delay, so a later call can overtake it), or never answers. Operation
// names are the method names ("SaveObject", "FetchObject", ...).
// A delayed save of a new object learns its id only through its result (obj.id stays empty).

#include "platform/cloud.h"
#include "services/FaultClock.h"
#include "services/FaultPlan.h"

namespace eng {

class FaultyCloud : public Cloud {
 public:
  FaultyCloud(Runtime& rt, Cloud& inner, FaultPlan plan);

  FaultPlan& Plan() { return plan_; }
  FaultClock& Clock() { return clock_; }

  void Initialize(const CloudCredentials& c) override { inner_.Initialize(c); }
  Async<Result<CloudUser>> CurrentUser() override;
  Async<Result<CloudUser>> LoginWithAccount(const std::string& unionId,
                                            const std::string& displayName) override;
  Async<Status> SaveUser(CloudUser& user) override;
  Async<Status> LogOut() override;
  Async<Result<std::string>> SaveObject(CloudObject& obj) override;
  Async<Result<CloudObject>> FetchObject(const std::string& className,
                                         const std::string& id) override;
  Async<Status> UpdateStatistic(const CloudUser& user, const std::string& statistic, double value,
                                bool force) override;
  Async<Result<std::vector<LeaderboardRow>>> GetResults(
      const std::string& statistic, int version, int skip, int limit,
      const std::vector<std::string>& includeUserKeys) override;
  Async<Result<std::vector<LeaderboardRow>>> GetResultsAroundUser(const std::string& statistic,
                                                                  const CloudUser& user,
                                                                  int version, int skip,
                                                                  int limit) override;

 private:
  // `call` makes the inner call; it runs now, later, or never, as the plan decides.
  template <class T>
  Async<T> Apply(const char* operation, std::function<Async<T>()> call);
  template <class T>
  Async<T> Misbehave(const FaultPlan::Decision& d, const char* operation,
                     std::function<Async<T>()> call);

  Cloud& inner_;
  FaultPlan plan_;
  FaultClock clock_;
};

}  // namespace eng
