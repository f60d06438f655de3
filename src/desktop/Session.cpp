/*
 * Builds the running game from the options and the loaded settings in two steps. The constructor
 * makes the runtime, its log and the merged settings. Start then takes the device, connects it,
 * the preferences and the services to the runtime, registers the content and loads the first
 * scene. Settle waits on services that Start creates, so it must come after it.
 */
#include "desktop/Session.h"

#include <chrono>

#include "content/Content.h"
#include "desktop/DemoScene.h"
#include "desktop/LogOutput.h"
#include "desktop/Program.h"
#include "desktop/ScriptedPointer.h"
#include "install/InstallPaths.h"
#include "platform/settings.h"
#include "services/LocalServices.h"
#include "services/PreferencesFile.h"
#include "services/ServerCloud.h"
#include "services/SqliteCloud.h"

// The program target sets both; the test and benchmark builds of these sources use these.
#ifndef SB_DATA_FROM_BIN
#define SB_DATA_FROM_BIN "../share/soulblast"
#endif
#ifndef SB_VERSION
#define SB_VERSION "(unversioned build)"
#endif

namespace desk {
namespace {

uint64_t Seed(const Options& o) {
  if (o.seedGiven) return o.seed;
  // Setting the lowest bit keeps a clock seed from being zero: 1000 becomes 1001. A given seed is
  // used as it is, even 0.
  return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
}

}  // namespace

std::string AssetsDir(const Options& o) {
  if (!o.assetsDir.empty()) return o.assetsDir;
  return install::InstalledDataDir(SB_DATA_FROM_BIN, SB_ASSETS_DIR);
}

services::ProgramSettings SettingsOf(const services::SettingsLoad& load, const Options& o,
                                     eng::Log& log) {
  for (const auto& w : load.warnings) log.Warn("settings: " + w);
  services::ProgramSettings s = load.settings;
  // The options can only switch muting on; without them the loaded setting stands.
  if (o.mute) s.muted = true;
  if (!o.dataDir.empty()) s.dataDir = o.dataDir;
  return s;
}

autoplay::BotConfig BotConfigOf(const Options& o) {
  autoplay::BotConfig c;
  c.runs = o.runs;
  c.ParseDifficulty(o.difficulty);
  c.superMode = o.superMode;
  c.buyTalents = !o.noTalents;
  return c;
}

bool SweepOver(const Options& o, const ScriptedPointer& script) {
  // A negative sweepFrames sets no limit. Clicks do not count: 120 ends after 120 sweep samples.
  return o.sweepFrames >= 0 && script.SweepFrames() >= o.sweepFrames;
}

Session::Session(const Options& o, const services::SettingsLoad& load,
                 services::RemoteCloudMaker remoteCloud)
    : options_(o), remoteCloud_(std::move(remoteCloud)) {
  eng::RuntimeConfig cfg;
  cfg.seed = Seed(o);
  cfg.assetsDir = AssetsDir(o);
  rt_ = std::make_unique<eng::Runtime>(cfg);
  LogOutputOptions log;
  log.dir = DefaultLogDir();
  // Read from the loaded settings because settings_ is filled only after the log is attached, so
  // that its warnings reach the log.
  log.level = ParseLogLevel(load.settings.logLevel).value_or(eng::LogLevel::Info);
  const std::string logFile = AttachLogOutput(rt_->Logger(), log);
  rt_->Logger().Info("desktop: soulblast " SB_VERSION ", assets in " + cfg.assetsDir +
                     (logFile.empty() ? "" : ", log in " + logFile));
  settings_ = SettingsOf(load, o, rt_->Logger());
  rt_->Shared<eng::Settings>() = settings_;
}

Session::~Session() {
  // The services were given the runtime and the runtime points to the device, so they go in this
  // order; preferences_, a plain member, outlives all three.
  services_.reset();
  rt_.reset();
  device_.reset();
}

void Session::Settle() {
  services_->Store().WaitIdle();
  // The cast gives null for no remote or another kind, and then only the store is waited for.
  if (auto* server = dynamic_cast<services::ServerCloud*>(services_->Remote())) server->WaitIdle();
}

void Session::Start(std::unique_ptr<eng::Device> device) {
  device_ = std::move(device);
  rt_->Svc().device = device_.get();
  device_->SetOptions(eng::OptionsOf(settings_));
  preferences_ =
      std::make_unique<services::PreferencesFile>(services::SettingsFile::UserFilePath());
  rt_->Svc().preferences = preferences_.get();
  services::LocalServicesOptions services;
  services.remoteCloud = remoteCloud_;
  services_ = std::make_unique<services::LocalServices>(*rt_, settings_, std::move(services));
  rt_->Logger().Info("desktop: data in " + services_->DataDir());
  RegisterContent(*rt_);
  RegisterDemoScene(*rt_);
  std::string scene = options_.demo            ? kDemoScene
                      : options_.scene.empty() ? kFirstScene
                                               : options_.scene;
  rt_->Logger().Info("desktop: starting in " + scene);
  rt_->LoadSceneNow(scene);
}

}  // namespace desk
