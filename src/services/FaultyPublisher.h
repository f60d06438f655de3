#pragma once
// A publishing platform that misbehaves on purpose around a real one, following a FaultPlan.
// Operations: "Login", "FetchProfile" (fail with the rule's error, delay, never answer);
// "CurrentAccount" (a failure reads as no account); "AntiAddictionStart" (a failure goes to
// the error callback); "OpenNotice" (a failure reaches the callback as an error text);
// "TrackEvent" (a failure or silence drops the event). Delays hold the call itself.

#include "platform/publisher.h"
#include "services/FaultClock.h"
#include "services/FaultPlan.h"

namespace services {

class FaultyPublisher : public eng::Publisher {
 public:
  FaultyPublisher(eng::Runtime& rt, eng::Publisher& inner, FaultPlan plan);

  FaultPlan& Plan() { return plan_; }

  void Initialize(const eng::PlatformSettings& s) override { inner_.Initialize(s); }
  std::optional<eng::PlatformAccount> CurrentAccount() override;
  eng::Async<eng::Result<eng::PlatformAccount>> Login() override;
  eng::Async<eng::Result<eng::PlatformProfile>> FetchProfile() override;
  void LogOutAccount() override { inner_.LogOutAccount(); }
  void AntiAddictionInitialize(const eng::AntiAddictionConfig& config,
                               std::function<void(int code)> onResult,
                               std::function<void(const std::string&)> onError) override;
  void AntiAddictionStart(const std::string& unionId, bool usePlatformLogin) override;
  void AntiAddictionEnterGame() override { inner_.AntiAddictionEnterGame(); }
  void AntiAddictionLogOut() override { inner_.AntiAddictionLogOut(); }
  void OpenNotice(std::function<void(bool ok, const std::string& error)> done) override;
  void OpenFeed(bool landscape) override { inner_.OpenFeed(landscape); }
  void SetAnalyticsUser(const std::string& userId, const std::string& name) override {
    inner_.SetAnalyticsUser(userId, name);
  }
  void TrackEvent(const std::string& name, const std::string& propertiesJson) override;

 private:
  template <class T>
  eng::Async<T> Apply(const char* operation, std::function<eng::Async<T>()> call);
  // Runs `call` now, later or never; `failed` gets the error of a failing rule.
  void ApplyVoid(const char* operation, std::function<void()> call,
                 std::function<void(const eng::Error&)> failed);

  eng::Publisher& inner_;
  FaultPlan plan_;
  FaultClock clock_;
  std::function<void(const std::string&)> onError_;
};

}  // namespace services
