/*
 * Puts publisher calls through the fault plan in three ways, by how they answer: Apply serves
 * those returning an Async, ApplyVoid those with callbacks or no answer, and CurrentAccount, which
 * answers on the spot, reads the decision itself. AntiAddictionInitialize is not subject to
 * faults, but it must come before AntiAddictionStart for an injected failure there to have a
 * callback to go to.
 */
#include "services/FaultyPublisher.h"

#include "services/FaultActions.h"

namespace services {

using namespace eng;  // the platform types these services implement

FaultyPublisher::FaultyPublisher(Runtime& rt, Publisher& inner, FaultPlan plan)
    : inner_(inner), plan_(std::move(plan)), clock_(rt) {}

template <class T>
Async<T> FaultyPublisher::Apply(const char* operation, std::function<Async<T>()> call) {
  FaultPlan::Decision d = plan_.Next(operation);
  if (d.pass) return call();
  clock_.Rt().Logger().Warn(std::string("fault: ") + operation + " misbehaves");
  return MisbehaveAsync<T>(clock_, d, std::move(call));
}

// The callback counterpart of Apply. An empty `failed` is allowed: the failing call is then
// dropped without a report.
void FaultyPublisher::ApplyVoid(const char* operation, std::function<void()> call,
                                std::function<void(const Error&)> failed) {
  FaultPlan::Decision d = plan_.Next(operation);
  if (d.pass) return call();
  clock_.Rt().Logger().Warn(std::string("fault: ") + operation + " misbehaves");
  MisbehaveCall(clock_, d, std::move(call), std::move(failed));
}

std::optional<PlatformAccount> FaultyPublisher::CurrentAccount() {
  FaultPlan::Decision d = plan_.Next("CurrentAccount");
  // The result is needed at once, so there is nothing to delay: failing, silent and delaying rules
  // all give no account.
  if (!d.pass) return std::nullopt;
  return inner_.CurrentAccount();
}

Async<Result<PlatformAccount>> FaultyPublisher::Login() {
  return Apply<Result<PlatformAccount>>("Login", [this] { return inner_.Login(); });
}

Async<Result<PlatformProfile>> FaultyPublisher::FetchProfile() {
  return Apply<Result<PlatformProfile>>("FetchProfile", [this] { return inner_.FetchProfile(); });
}

void FaultyPublisher::AntiAddictionInitialize(const AntiAddictionConfig& config,
                                              std::function<void(int code)> onResult,
                                              std::function<void(const std::string&)> onError) {
  // Copied before onError is moved into the inner call, which would leave nothing to keep.
  onError_ = onError;
  inner_.AntiAddictionInitialize(config, std::move(onResult), std::move(onError));
}

void FaultyPublisher::AntiAddictionStart(const std::string& unionId, bool usePlatformLogin) {
  // The closure takes its own copy, so the posted failure does not touch this object and a later
  // AntiAddictionInitialize does not redirect it.
  auto onError = onError_;
  ApplyVoid(
      "AntiAddictionStart",
      [this, unionId, usePlatformLogin] { inner_.AntiAddictionStart(unionId, usePlatformLogin); },
      [onError](const Error& e) {
        if (onError) onError(e.message);
      });
}

void FaultyPublisher::OpenNotice(std::function<void(bool ok, const std::string& error)> done) {
  // Both closures hold a copy of done, but at most one of them runs for a given call.
  ApplyVoid(
      "OpenNotice", [this, done] { inner_.OpenNotice(done); },
      [done](const Error& e) {
        if (done) done(false, e.message);
      });
}

void FaultyPublisher::TrackEvent(const std::string& name, const std::string& propertiesJson) {
  // There is no callback to tell, so failing and silent rules have the same effect here.
  ApplyVoid("TrackEvent", [this, name, propertiesJson] { inner_.TrackEvent(name, propertiesJson); },
            {});
}

}  // namespace services
