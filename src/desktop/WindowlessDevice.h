#pragma once
// The device without a window: silent, no vibration, every permission granted; a quit request
// ends the frame loop and a web address is only written to the log.

#include "platform/device.h"

namespace desk {

class WindowlessDevice : public eng::Device {
 public:
  explicit WindowlessDevice(eng::Log& log) : log_(log) {}
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }
  void OpenUrl(const std::string& url) override;

 private:
  eng::Log& log_;
  bool quit_ = false;
};

}  // namespace desk
