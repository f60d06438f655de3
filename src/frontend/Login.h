#pragma once
// The controller of "LoginScene": picks the credential set, sets up the cloud store and the
// publishing platform, checks for a signed-in account (offering the login button when there is
// none), runs the platform's real-name verification and, when it passes, loads "MainScene".
// Nothing starts before the permission prompt calls StartCheck.
//
// The signed-in account is the platform's account together with the cloud store's user bound
// to it: logging in signs both in, and the menu's log-out (which signs the cloud user out)
// brings the login button back.

#include <cstdint>
#include <string>

#include "platform/engine.h"
#include "platform/task.h"
#include "platform/ui.h"

namespace eng {
class Cloud;
class Publisher;
}  // namespace eng

class Login : public eng::Component {
 public:
  bool TestMode = false;               // the test credential set instead of the release set
  eng::Text* Label = nullptr;          // the status line every step writes to
  eng::Button* LoginButton = nullptr;  // starts the platform login
  eng::Button* FCMButton = nullptr;    // retries the real-name verification
  std::string unionid;                 // from the platform profile
  std::string nickname;                // from the platform profile
  int32_t code = 0;                    // result code of the last verification message
  bool HasChecked = false;             // the per-frame update has started its login check
  bool IsPlatformIni = false;
  bool IsFCMIni = false;
  std::string MyClientId;     // the active credential set, empty until StartCheck
  std::string MyClientToken;  // a secret: never logged, never shown
  std::string MyServerURL;

  // The permission prompt's answer: runs the set-up steps and starts the login check. Only the
  // first call of a visit does anything (the prompt has two answers).
  void StartCheck();
  // The quit button: quits the application.
  void DoQuit();

  void OnCreate() override;
  void OnFrame() override;

 private:
  bool Started = false;
  float AccountWait = -1;  // seconds the account check has waited for its answer; -1: none

  void CheckTestMode();
  void CloudIni();
  void PlatformIni();
  eng::Task CheckLogin();
  eng::Task StartLogin();
  eng::Task TryFCM();
  void FCMIni();
  void OnFCMResult(int resultCode);

  void SetLabel(const std::string& text);
  void LoginFailed(const eng::Error& e);
  void StoreDamaged(const std::string& path);
  eng::Cloud* CloudService();
  eng::Publisher* PlatformService();
};
