#pragma once
// The device in the browser: sounds and music through Web Audio (page.js: decoded buffers, at
// most three voices per sound, a limiter before the speakers; silent until the first touch, as
// browsers require), vibration through the Vibration API where the browser has one and as a
// short shake of the view, every permission granted, web addresses opened in a new tab. The
// page cannot be closed by the game: quitting stops the frame loop.
#include <string>

#include "platform/device.h"

namespace web {

class WebDevice : public eng::Device {
 public:
  WebDevice(eng::Log& log, bool muted) : log_(log), muted_(muted) {}
  void PlaySound(const eng::Sound& s) override;
  void PlayMusic(const eng::Sound* s) override;
  void Vibrate() override;
  void SetOptions(const eng::DeviceOptions& o) override;
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }
  void OpenUrl(const std::string& url) override;

  // How far the view is pushed right now by a vibration, in layout units (`nowMs`: page time).
  eng::Vec2 ShakeOffset(double nowMs) const;
  static constexpr float kShakeSeconds = 0.15f;
  static constexpr int kVibrateMs = 60;
  // Only web addresses (http, https) without spaces or control characters are opened.
  static bool IsWebAddress(const std::string& url);

 private:
  eng::Log& log_;
  bool muted_;
  bool quit_ = false;
  eng::DeviceOptions options_;
  double shakeStartMs_ = -1;
};

}  // namespace web
