#pragma once
// The publishing platform: account and login, profile, real-name anti-addiction verification,
// notice board, player feed and analytics. Every waiting call returns an Async.

#include <functional>
#include <optional>
#include <string>

#include "platform/task.h"

namespace eng {

struct PlatformAccount {
  std::string accountId;
  std::string token;  // proves the account to the backend; a secret, never logged
};

struct PlatformProfile {
  std::string unionId;      // random and stable for the account
  std::string displayName;  // nickname
};

struct PlatformSettings {
  std::string clientId;
  std::string clientToken;  // secret
  std::string serverUrl;
  std::string region;  // "CN"
  bool analyticsEnabled = true;
  std::string analyticsChannel;  // "gameChannel"
  std::string analyticsVersion;  // "gameVersion"
  bool collectAdvertiserId = true;
};

struct AntiAddictionConfig {
  std::string gameId;  // the client ID
  bool limitPlayTime = false;
  bool limitPayment = false;
  bool showSwitchAccount = true;
};

// Anti-addiction result codes.
enum : int { kAntiAddictionPassed = 500, kAntiAddictionDeclined = 9002 };

// Errors of the platform's own type (login cancelled, no account, ...) have codes in
// [kPlatformErrorFirst, kPlatformErrorLast]; anything else (an injected fault, a broken local
// store) is not of the platform's type.
enum : int {
  kPlatformErrorFirst = 40000,
  kPlatformErrorCancelled = 40001,    // the player closed the sign-in panel
  kPlatformErrorNotSignedIn = 40002,  // no account for an operation that needs one
  kPlatformErrorLast = 40999,
};
inline bool IsPlatformError(const Error& e) {
  return e.code >= kPlatformErrorFirst && e.code <= kPlatformErrorLast;
}

class Publisher {
 public:
  virtual ~Publisher() = default;

  virtual void Initialize(const PlatformSettings& s) = 0;

  // account
  virtual std::optional<PlatformAccount> CurrentAccount() = 0;  // the signed-in account
  virtual Async<Result<PlatformAccount>> Login() = 0;           // the platform's own sign-in panel
  virtual Async<Result<PlatformProfile>> FetchProfile() = 0;
  virtual void LogOutAccount() = 0;

  // anti-addiction (real-name verification); the callback gets a result code
  // Both callbacks run on the main thread.
  virtual void AntiAddictionInitialize(const AntiAddictionConfig& config,
                                       std::function<void(int code)> onResult,
                                       std::function<void(const std::string&)> onError) = 0;
  virtual void AntiAddictionStart(const std::string& unionId, bool usePlatformLogin = true) = 0;
  virtual void AntiAddictionEnterGame() = 0;
  virtual void AntiAddictionLogOut() = 0;

  // notice board (callback on the main thread: success, error description) and player feed
  virtual void OpenNotice(std::function<void(bool ok, const std::string& error)> done) = 0;
  virtual void OpenFeed(bool landscape) = 0;

  // analytics
  virtual void SetAnalyticsUser(const std::string& userId, const std::string& name) = 0;
  virtual void TrackEvent(const std::string& name, const std::string& propertiesJson) = 0;
};

}  // namespace eng
