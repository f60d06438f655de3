#pragma once
// The settings panel: switches for sound, music and vibration and the volume, applied to the
// device at once and kept in the user settings file through the preferences service, which
// writes off the main thread. A save that fails shows a toast when its answer comes; the
// switches still hold for this session.

#include <string>

#include "platform/engine.h"
#include "platform/task.h"
#include "platform/ui.h"

class SettingsPanel : public eng::Component {
 public:
  eng::Text* SoundText = nullptr;  // "开" or "关" on each switch
  eng::Text* MusicText = nullptr;
  eng::Text* VibrateText = nullptr;
  eng::Text* VolumeText = nullptr;  // "80%"

  static constexpr float kVolumeStep = 0.1f;

  void OnCreate() override;
  void ToggleSound();
  void ToggleMusic();
  void ToggleVibrate();
  void VolumeUp();
  void VolumeDown();
  void DoClose();

 private:
  void Changed();  // applies and saves
  void Refresh();
  static eng::Task ReportSave(eng::Runtime& rt, eng::Async<eng::Status> saved);
  static void SaveFailed(eng::Runtime& rt, const std::string& why);
};
