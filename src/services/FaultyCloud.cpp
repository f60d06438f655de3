/*
 * Puts cloud calls through the fault plan before they reach the inner cloud. A method packs its
 * inner call and arguments into a closure and gives it to Apply, which runs it at once or passes
 * it to Misbehave to be failed, delayed or dropped. SaveObject asks the plan itself, because a
 * passing save must work on the caller's own object. Delayed closures use this object and wait on
 * its own clock, so they never run after it is destroyed.
 */
#include "services/FaultyCloud.h"

#include "services/FaultActions.h"

namespace services {

using namespace eng;  // the platform types these services implement

FaultyCloud::FaultyCloud(Runtime& rt, Cloud& inner, FaultPlan plan)
    : inner_(inner), plan_(std::move(plan)), clock_(rt) {}

// A passing call runs before this returns and its Async is handed back directly, with no
// forwarding in between.
template <class T>
Async<T> FaultyCloud::Apply(const char* operation, std::function<Async<T>()> call) {
  FaultPlan::Decision d = plan_.Next(operation);
  if (d.pass) return call();
  return Misbehave<T>(d, operation, std::move(call));
}

// Takes a decision already made, so SaveObject can use it without counting its call a second time.
// Failures and silences are logged here; delays are not.
template <class T>
Async<T> FaultyCloud::Misbehave(const FaultPlan::Decision& d, const char* operation,
                                std::function<Async<T>()> call) {
  if (d.action == FaultRule::Action::Fail)
    clock_.Rt().Logger().Warn(std::string("fault: ") + operation + " fails");
  else if (d.action == FaultRule::Action::Silent)
    clock_.Rt().Logger().Warn(std::string("fault: ") + operation + " never answers");
  return MisbehaveAsync<T>(clock_, d, std::move(call));
}

Async<Result<CloudUser>> FaultyCloud::CurrentUser() {
  return Apply<Result<CloudUser>>("CurrentUser", [this] { return inner_.CurrentUser(); });
}

Async<Result<CloudUser>> FaultyCloud::LoginWithAccount(const std::string& unionId,
                                                       const std::string& displayName) {
  // The strings are captured by value, since the caller's references may no longer be valid when a
  // delayed call runs.
  return Apply<Result<CloudUser>>("LoginWithAccount", [this, unionId, displayName] {
    return inner_.LoginWithAccount(unionId, displayName);
  });
}

Async<Status> FaultyCloud::SaveUser(CloudUser& user) {
  auto copy = std::make_shared<CloudUser>(user);  // the caller's user may be gone by then
  // Has to follow the copy, which keeps the dirty contents for the inner SaveUser. The inner call
  // works on the copy even when the plan lets it pass, so the caller's user is cleared here.
  user.dirty.clear();
  return Apply<Status>("SaveUser", [this, copy] { return inner_.SaveUser(*copy); });
}

Async<Status> FaultyCloud::LogOut() {
  return Apply<Status>("LogOut", [this] { return inner_.LogOut(); });
}

Async<Result<std::string>> FaultyCloud::SaveObject(CloudObject& obj) {
  FaultPlan::Decision d = plan_.Next("SaveObject");
  // Given a copy, the inner cloud would set the new id where the caller could not see it.
  if (d.pass) return inner_.SaveObject(obj);       // sets obj.id for a new object, as usual
  auto copy = std::make_shared<CloudObject>(obj);  // the caller's object may be gone by then
  // Comes after the copy for the same reason as in SaveUser.
  obj.dirty.clear();
  return Misbehave<Result<std::string>>(d, "SaveObject",
                                        [this, copy] { return inner_.SaveObject(*copy); });
}

Async<Result<CloudObject>> FaultyCloud::FetchObject(const std::string& className,
                                                    const std::string& id) {
  return Apply<Result<CloudObject>>(
      "FetchObject", [this, className, id] { return inner_.FetchObject(className, id); });
}

Async<Status> FaultyCloud::UpdateStatistic(const CloudUser& user, const std::string& statistic,
                                           double value, bool force) {
  // Shared between the copies that std::function makes of the closure, so the user itself is
  // copied once.
  auto copy = std::make_shared<CloudUser>(user);
  return Apply<Status>("UpdateStatistic", [this, copy, statistic, value, force] {
    return inner_.UpdateStatistic(*copy, statistic, value, force);
  });
}

Async<Result<std::vector<LeaderboardRow>>> FaultyCloud::GetResults(
    const std::string& statistic, int version, int skip, int limit,
    const std::vector<std::string>& includeUserKeys) {
  // The key list is captured by value too, so a delayed query asks for what was requested at the
  // time of the call.
  return Apply<Result<std::vector<LeaderboardRow>>>(
      "GetResults", [this, statistic, version, skip, limit, includeUserKeys] {
        return inner_.GetResults(statistic, version, skip, limit, includeUserKeys);
      });
}

Async<Result<std::vector<LeaderboardRow>>> FaultyCloud::GetResultsAroundUser(
    const std::string& statistic, const CloudUser& user, int version, int skip, int limit) {
  // Only a reference comes in, and the user may change or be gone before a delayed query runs.
  auto copy = std::make_shared<CloudUser>(user);
  return Apply<Result<std::vector<LeaderboardRow>>>(
      "GetResultsAroundUser", [this, statistic, copy, version, skip, limit] {
        return inner_.GetResultsAroundUser(statistic, *copy, version, skip, limit);
      });
}

}  // namespace services
