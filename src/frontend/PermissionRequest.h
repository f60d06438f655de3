#pragma once
// The prompt that opens "LoginScene": it offers the privacy contract and waits for the
// player's answer. Both answers start the login check of the Login on the same object; one of
// them first asks the system for the permissions that are missing (on the desktop every
// permission counts as granted, so it asks for nothing).

#include <array>
#include <string>

#include "platform/engine.h"

class Login;

class PermissionRequest : public eng::Component {
 public:
  eng::ObjectId Request;             // the prompt panel (set in the scene)
  std::array<std::string, 19> strs;  // the permissions the game asks for, filled at creation
  Login* L = nullptr;                // the Login on the same object, found at creation

  // Starts the login check, then closes the prompt.
  void CheckPermission();
  // Asks for each permission of strs not yet granted, in order, then starts the login check
  // at once (the answers are not awaited). The prompt stays.
  void RequestPermission();
  // Opens the privacy-contract link with the system's opener; changes nothing else.
  void OpenContract();

  void OnCreate() override;
};
