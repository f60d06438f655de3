#pragma once
// The device in the window: sounds through SDL_mixer (opened on the first sound; without an
// audio device the game stays silent), vibration as a short shake of the view, quitting,
// every permission granted, web addresses handed to the desktop's opener.
#ifdef SB_HAVE_SDL

#include <SDL_mixer.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/device.h"

namespace desk {

class SdlDevice : public eng::Device {
 public:
  SdlDevice(eng::Log& log, bool muted);
  ~SdlDevice() override;
  SdlDevice(const SdlDevice&) = delete;
  SdlDevice& operator=(const SdlDevice&) = delete;

  void PlaySound(const eng::Sound& s) override;
  void Vibrate() override;
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }
  void OpenUrl(const std::string& url) override;

  void SetMuted(bool m) { muted_ = m; }
  bool Muted() const { return muted_; }
  // How far the view is pushed right now by a vibration, in layout units.
  eng::Vec2 ShakeOffset() const;

  static constexpr float kShakeSeconds = 0.15f;
  // The shake `seconds` after a vibration began (zero from kShakeSeconds on), layout units.
  static eng::Vec2 ShakeAt(float seconds);
  // Only web addresses (http, https) without spaces or control characters are opened.
  static bool IsWebAddress(const std::string& url);

 private:
  bool OpenAudio();

  eng::Log& log_;
  bool muted_;
  bool quit_ = false;
  enum class Audio { Closed, Open, Failed } audio_ = Audio::Closed;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;  // nullptr: failed to load (logged once)
  uint64_t shakeStart_ = 0;
  bool shaking_ = false;
};

}  // namespace desk

#endif
