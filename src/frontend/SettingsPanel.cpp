/*
 * Edits the shared eng::Settings in place: a switch or volume handler changes one value and calls
 * Changed, which hands the new options to the device, redraws the texts and only then starts the
 * save. With that order, a missing preferences service or a failed write leaves the device and the
 * texts on the new value.
 */
#include "frontend/SettingsPanel.h"

#include <algorithm>
#include <cmath>

#include "frontend/MainSceneUI.h"
#include "platform/device.h"
#include "platform/format.h"
#include "platform/settings.h"

namespace {
const char* OnOff(bool on) {
  return on ? "开" : "关";
}
}  // namespace

void SettingsPanel::OnCreate() {
  Refresh();
}

void SettingsPanel::ToggleSound() {
  auto& s = Rt().Shared<eng::Settings>();
  s.soundOn = !s.soundOn;
  Changed();
}

void SettingsPanel::ToggleMusic() {
  auto& s = Rt().Shared<eng::Settings>();
  s.musicOn = !s.musicOn;
  Changed();
}

void SettingsPanel::ToggleVibrate() {
  auto& s = Rt().Shared<eng::Settings>();
  s.vibrate = !s.vibrate;
  Changed();
}

void SettingsPanel::VolumeUp() {
  auto& s = Rt().Shared<eng::Settings>();
  // Rounding to tenths keeps float error from building up over repeated steps: 0.8 + 0.1 gives 9 /
  // 10 = 0.9, while 1.0 + 0.1 is capped at 1.
  s.volume = std::min(1.0f, std::round((s.volume + kVolumeStep) * 10) / 10);
  Changed();
}

void SettingsPanel::VolumeDown() {
  auto& s = Rt().Shared<eng::Settings>();
  s.volume = std::max(0.0f, std::round((s.volume - kVolumeStep) * 10) / 10);
  Changed();
}

void SettingsPanel::DoClose() {
  Rt().Destroy(Object());
}

void SettingsPanel::Changed() {
  eng::Runtime& rt = Rt();
  const eng::Settings& s = rt.Shared<eng::Settings>();
  rt.Dev().SetOptions(eng::OptionsOf(s));
  Refresh();
  eng::Preferences* prefs = rt.Svc().preferences;
  if (!prefs) {
    SaveFailed(rt, "no preferences service");
    return;
  }
  // The file is written on the service's worker. The answer is awaited by the menu that opened
  // the panel, so that a failure is still shown when the panel has closed meanwhile.
  eng::Component* owner = Object().GetInParents<MainSceneUI>();
  // With no MainSceneUI among the parents, the panel itself owns the task.
  eng::StartTask(owner ? *owner : static_cast<eng::Component&>(*this),
                 ReportSave(rt, prefs->Save(s)));
}

// Static, with the runtime passed in, because the panel may be destroyed while the save is
// awaited: nothing after co_await may use a member.
eng::Task SettingsPanel::ReportSave(eng::Runtime& rt, eng::Async<eng::Status> saved) {
  const eng::Status done = co_await saved;
  if (!done.ok()) SaveFailed(rt, done.error().message);
}

void SettingsPanel::SaveFailed(eng::Runtime& rt, const std::string& why) {
  rt.Logger().Warn("settings: not saved: " + why);
  eng::ShowToast(rt, "设置未能保存");
}

void SettingsPanel::Refresh() {
  const eng::Settings& s = Rt().Shared<eng::Settings>();
  if (SoundText) SoundText->text = OnOff(s.soundOn);
  if (MusicText) MusicText->text = OnOff(s.musicOn);
  if (VibrateText) VibrateText->text = OnOff(s.vibrate);
  if (VolumeText) VolumeText->text = eng::FormatFixed(s.volume * 100, 0) + "%";
}
