#pragma once
// Device services: sound, vibration, quitting, permissions, opening a web address.
// Desktop: sound through SDL, vibration as a short shake of the view, every permission granted,
// URLs opened with the desktop's opener. Headless: silent.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace eng {

// The player's choices from the settings panel, applied by the device at once.
struct DeviceOptions {
  bool sound = true;    // sound effects
  bool music = true;    // the music loops
  bool vibrate = true;  // Vibrate() does something
  float volume = 1;     // 0..1, over sounds and music
};

class Device {
 public:
  virtual ~Device() = default;
  virtual void PlaySound(const Sound& s) { (void)s; }
  // Loops `s` as the music (nullptr: no music). The track already playing keeps playing.
  virtual void PlayMusic(const Sound* s) { (void)s; }
  virtual void Vibrate() {}
  virtual void SetOptions(const DeviceOptions& o) { (void)o; }
  virtual void Quit() {}
  virtual bool HasPermission(const std::string& name) {
    (void)name;
    return true;
  }
  // Asks the system for the permissions; `done` runs on the main thread afterwards.
  virtual void RequestPermissions(const std::vector<std::string>& names,
                                  std::function<void()> done) {
    (void)names;
    if (done) done();
  }
  virtual void OpenUrl(const std::string& url) { (void)url; }
  virtual bool QuitRequested() const { return false; }
};

}  // namespace eng
