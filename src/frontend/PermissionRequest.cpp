/*
 * Fills the permission list and finds the Login on the same object at creation, then serves the
 * prompt's handlers. Both answers end in Login::StartCheck, which acts only on its first call, so
 * giving one answer after the other starts a single check. Opening the contract touches neither
 * the list nor the Login.
 */
#include "frontend/PermissionRequest.h"

#include <vector>

#include "frontend/Login.h"
#include "platform/device.h"
#include "platform/settings.h"

void PermissionRequest::OnCreate() {
  // The array has exactly 19 slots: a shorter list would leave empty names that RequestPermission
  // then checks and asks for.
  strs = {
      "android.permission.INTERNET",
      "android.permission.READ_PHONE_STATE",
      "android.permission.READ_EXTERNAL_STORAGE",
      "android.permission.WRITE_EXTERNAL_STORAGE",
      "android.permission.ACCESS_WIFI_STATE",
      "android.permission.ACCESS_NETWORK_STATE",
      "android.permission.GET_TASKS",
      "android.permission.REQUEST_INSTALL_PACKAGES",
      "android.permission.WAKE_LOCK",
      "android.permission.SYSTEM_ALERT_WINDOW",
      "android.permission.CHANGE_WIFI_STATE",
      "android.permission.CHANGE_NETWORK_STATE",
      "android.permission.ACCESS_COARSE_LOCATION",
      "android.permission.ACCESS_FINE_LOCATION",
      "android.permission.SYSTEM_OVERLAY_WINDOW",
      "android.permission.ACCESS_COARSE_UPDATES",
      "android.permission.WRITE_SETTINGS",
      "android.permission.BATTERY_STATS",
      "android.permission.MOUNT_UNMOUNT_FILESYSTEMS",
  };
  L = Object().Get<Login>();
  if (!L) Rt().Logger().Error("PermissionRequest: no Login on " + Object().Name());
}

void PermissionRequest::CheckPermission() {
  if (L) L->StartCheck();
  // The prompt is looked up by id at the time of the call, so one already gone is skipped.
  if (eng::GameObject* prompt = Rt().Find(Request)) Rt().Destroy(*prompt);
}

void PermissionRequest::RequestPermission() {
  // 1. Ask for what is not granted yet, in list order.
  eng::Device& device = Rt().Dev();
  std::vector<std::string> missing;
  for (const std::string& name : strs)
    if (!device.HasPermission(name)) missing.push_back(name);
  // The missing names go out as one request.
  if (!missing.empty()) device.RequestPermissions(missing, {});
  // 2. Start the login check at once.
  if (L) L->StartCheck();
}

void PermissionRequest::OpenContract() {
  const std::string& url = Rt().Shared<eng::Settings>().privacyContractUrl;
  if (url.empty()) {
    Rt().Logger().Warn("PermissionRequest: no privacy-contract link in the settings");
    return;
  }
  Rt().Dev().OpenUrl(url);
}
