#pragma once
// The device in the window: sounds and music decoded by SDL_mixer and mixed by our own
// AudioMixer (voices per sound limited, the sum held under -1 dBFS), the audio opened on the
// first sound or music (without an audio device the game stays silent); vibration as a short
// shake of the view, quitting, every permission granted, web addresses handed to the desktop's
// opener.
#ifdef SB_HAVE_SDL

#include <SDL_mixer.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "desktop/AudioMixer.h"
#include "platform/device.h"

namespace desk {

class SdlDevice : public eng::Device {
 public:
  SdlDevice(eng::Log& log, bool muted);
  ~SdlDevice() override;
  SdlDevice(const SdlDevice&) = delete;
  SdlDevice& operator=(const SdlDevice&) = delete;

  void PlaySound(const eng::Sound& s) override;
  void PlayMusic(const eng::Sound* s) override;
  void Vibrate() override;
  void SetOptions(const eng::DeviceOptions& o) override;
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
  int Clip(const std::string& file);  // the mixer's clip for a file; -1: cannot be loaded
  static void Fill(void* self, Uint8* stream, int len);  // the audio thread's callback

  eng::Log& log_;
  bool muted_;
  bool quit_ = false;
  eng::DeviceOptions options_;
  enum class Audio { Closed, Open, Failed } audio_ = Audio::Closed;
  std::mutex mixing_;  // guards mixer_ between the main and the audio thread
  std::unique_ptr<AudioMixer> mixer_;
  std::unordered_map<std::string, int> clips_;  // -1: failed to load (logged once)
  uint64_t shakeStart_ = 0;
  bool shaking_ = false;
};

}  // namespace desk

#endif
