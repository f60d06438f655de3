#pragma once
// A cloud that misbehaves on purpose around a real one, following a FaultPlan: a call fails
// with the rule's error (the inner store never sees it), is delayed (it reaches the inner
// store only after the delay, so a later call can overtake it), or never answers. Operation
// names are the method names ("SaveObject", "FetchObject", ...).
// A delayed save of a new object learns its id only through its result (obj.id stays empty).

#include "platform/cloud.h"
#include "services/FaultClock.h"
#include "services/FaultPlan.h"

namespace services {

class FaultyCloud : public eng::Cloud {
 public:
  FaultyCloud(eng::Runtime& rt, eng::Cloud& inner, FaultPlan plan);

  FaultPlan& Plan() { return plan_; }
  FaultClock& Clock() { return clock_; }

  void Initialize(const eng::CloudCredentials& c) override { inner_.Initialize(c); }
  eng::Async<eng::Result<eng::CloudUser>> CurrentUser() override;
  eng::Async<eng::Result<eng::CloudUser>> LoginWithAccount(const std::string& unionId,
                                                           const std::string& displayName) override;
  eng::Async<eng::Status> SaveUser(eng::CloudUser& user) override;
  eng::Async<eng::Status> LogOut() override;
  eng::Async<eng::Result<std::string>> SaveObject(eng::CloudObject& obj) override;
  eng::Async<eng::Result<eng::CloudObject>> FetchObject(const std::string& className,
                                                        const std::string& id) override;
  eng::Async<eng::Status> UpdateStatistic(const eng::CloudUser& user, const std::string& statistic,
                                          double value, bool force) override;
  eng::Async<eng::Result<std::vector<eng::LeaderboardRow>>> GetResults(
      const std::string& statistic, int version, int skip, int limit,
      const std::vector<std::string>& includeUserKeys) override;
  eng::Async<eng::Result<std::vector<eng::LeaderboardRow>>> GetResultsAroundUser(
      const std::string& statistic, const eng::CloudUser& user, int version, int skip,
      int limit) override;

 private:
  // `call` makes the inner call; it runs now, later, or never, as the plan decides.
  template <class T>
  eng::Async<T> Apply(const char* operation, std::function<eng::Async<T>()> call);
  template <class T>
  eng::Async<T> Misbehave(const FaultPlan::Decision& d, const char* operation,
                          std::function<eng::Async<T>()> call);

  eng::Cloud& inner_;
  FaultPlan plan_;
  FaultClock clock_;
};

}  // namespace services
