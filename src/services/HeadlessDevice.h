#pragma once
// A silent device for the headless driver and tests: it records every call. Every permission
// counts as granted (as on the desktop); Quit() sets QuitRequested().

#include <string>
#include <vector>

#include "platform/device.h"

namespace eng {

class HeadlessDevice : public Device {
 public:
  void PlaySound(const Sound& s) override { calls.push_back("PlaySound " + s.path); }
  void Vibrate() override { calls.push_back("Vibrate"); }
  void Quit() override {
    calls.push_back("Quit");
    quit = true;
  }
  bool HasPermission(const std::string& name) override {
    calls.push_back("HasPermission " + name);
    return true;
  }
  void RequestPermissions(const std::vector<std::string>& names,
                          std::function<void()> done) override {
    for (auto& n : names) calls.push_back("RequestPermission " + n);
    if (done) done();
  }
  void OpenUrl(const std::string& url) override { calls.push_back("OpenUrl " + url); }
  bool QuitRequested() const override { return quit; }

  std::vector<std::string> calls;
  bool quit = false;
};

}  // namespace eng
