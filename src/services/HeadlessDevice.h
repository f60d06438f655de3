#pragma once
// The device of every run without a window (the headless driver, the bot, tests): silent, no
// vibration, every permission granted (as on the desktop). It records its latest calls; Quit()
// sets QuitRequested(), which ends a headless frame loop; a web address is only recorded, and
// written to the log when the device has one.

#include <string>
#include <vector>

#include "platform/device.h"

namespace services {

class HeadlessDevice : public eng::Device {
 public:
  HeadlessDevice() = default;
  explicit HeadlessDevice(eng::Log& log) : log_(&log) {}

  void PlaySound(const eng::Sound& s) override { Record("PlaySound " + s.path); }
  void PlayMusic(const eng::Sound* s) override { Record("PlayMusic " + (s ? s->path : "none")); }
  void Vibrate() override { Record("Vibrate"); }
  void SetOptions(const eng::DeviceOptions& o) override {
    options = o;
    Record("SetOptions");
  }
  void Quit() override {
    Record("Quit");
    quit = true;
  }
  bool HasPermission(const std::string& name) override {
    Record("HasPermission " + name);
    return true;
  }
  void RequestPermissions(const std::vector<std::string>& names,
                          std::function<void()> done) override {
    for (auto& n : names) Record("RequestPermission " + n);
    if (done) done();
  }
  void OpenUrl(const std::string& url) override {
    Record("OpenUrl " + url);
    if (log_) log_->Info("device: would open " + url + " (no window)");
  }
  bool QuitRequested() const override { return quit; }

  // The calls, newest last. Only the latest ones are kept (between kKeep and twice that), so a
  // long session that plays a sound on every hit stays in constant memory.
  std::vector<std::string> calls;
  bool quit = false;
  eng::DeviceOptions options;  // the latest SetOptions

 private:
  static constexpr size_t kKeep = 1000;
  void Record(std::string call) {
    if (calls.size() >= 2 * kKeep) calls.erase(calls.begin(), calls.end() - kKeep);
    calls.push_back(std::move(call));
  }
  eng::Log* log_ = nullptr;
};

}  // namespace services
