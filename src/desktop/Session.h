#pragma once
// One game session of the program: the runtime with its log, the settings (the files under the
// command line), the device, the preferences and the services, in the order they are made and
// gone. The headless loop and the window (in the window module) both run on it.
#include <cstdint>
#include <memory>
#include <string>

#include "autoplay/BotConfig.h"
#include "desktop/CommandLine.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "services/LocalServices.h"
#include "services/Settings.h"
#include "services/SettingsFile.h"

namespace services {
class PreferencesFile;
}  // namespace services

namespace desk {

// The installed data (bin/../share/soulblast), else the source tree's assets; --assets over both.
std::string AssetsDir(const Options& o);

// Settings from the files (already loaded and sound), then the command line over them.
services::ProgramSettings SettingsOf(const services::SettingsLoad& load, const Options& o,
                                     eng::Log& log);

// The bot's configuration from the command line.
autoplay::BotConfig BotConfigOf(const Options& o);

// --sweep-frames: the scripted pointer has swept for that many frames after its clicks.
class ScriptedPointer;
bool SweepOver(const Options& o, const ScriptedPointer& script);

class Session {
 public:
  // `remoteCloud`: the server backend's client (the cloud module's) for settings that choose it.
  Session(const Options& o, const services::SettingsLoad& load,
          services::RemoteCloudMaker remoteCloud = {});
  // The runtime goes first: nothing it frees may reach a device that is already gone.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  eng::Runtime& Rt() { return *rt_; }
  const services::ProgramSettings& Settings() const { return settings_; }
  // Headless: every answer of the cloud is in before the next frame, as in the bot's session,
  // so a frame count shows the same state whatever the worker's pace (a time-out counted in
  // game time would otherwise fire long before the answer in real time).
  void Settle();
  // Content and the first scene; the device is in place before the scene is built.
  void Start(std::unique_ptr<eng::Device> device);

 private:
  const Options& options_;
  services::RemoteCloudMaker remoteCloud_;
  std::unique_ptr<eng::Runtime> rt_;
  services::ProgramSettings settings_;
  std::unique_ptr<eng::Device> device_;
  std::unique_ptr<services::LocalServices> services_;
  std::unique_ptr<services::PreferencesFile> preferences_;
};

}  // namespace desk
