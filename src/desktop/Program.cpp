#include "desktop/Program.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "autoplay/HeadlessSession.h"
#include "autoplay/ReportWriter.h"
#include "desktop/ScriptedPointer.h"
#include "desktop/Session.h"
#include "desktop/WindowModule.h"
#include "platform/ui.h"
#include "services/HeadlessDevice.h"
#include "services/SettingsFile.h"
#if defined(SB_WINDOW_MODULE_FROM_BIN) || defined(SB_CLOUD_MODULE_FROM_BIN)
#include "desktop/ModuleLoader.h"
#endif
#ifdef SB_CLOUD_MODULE_FROM_BIN
#include "services/CloudModule.h"
#endif

namespace desk {
namespace {

constexpr float kHeadlessStep = 1.0f / 60.0f;

// Why the game's pictures and sounds cannot be used from `dir`, or empty when they can: without
// them every screen would be blank boxes.
std::string MissingAssets(const std::string& dir) {
  for (const char* sub : {"Pic", "Sound"}) {
    const std::filesystem::path p = std::filesystem::path(dir) / sub;
    std::error_code ec;
    if (!std::filesystem::is_directory(p, ec)) return "no folder " + p.string();
    if (std::filesystem::is_empty(p, ec) || ec) return "the folder " + p.string() + " is empty";
  }
  return "";
}

#ifdef SB_WINDOW_MODULE_FROM_BIN
// The runs that draw the screens (or play sound) need the window module and the font; a plain
// headless run needs neither.
bool Draws(const Options& o) {
  return !o.headless || !o.screenshot.empty() || o.shotEvery > 0 || !o.tourDir.empty();
}
#endif

// The bot without a window: a session of its own with a fixed step and a simulated calendar,
// on a fresh data folder unless --data-dir names one; seed 1 unless --seed is given, so the
// same options give the same report. `window` draws the pictures of --screenshot-every.
int RunAutoplayHeadless(const Options& o, const services::SettingsLoad& load, WindowModule* window,
                        const services::RemoteCloudMaker& remoteCloud) {
  autoplay::ReportWriter out(o.report);
  if (!out.Ok()) {
    std::fprintf(stderr, "soulblast: %s\n", out.Error().c_str());
    return 1;
  }
  autoplay::SessionConfig c;
  c.bot = BotConfigOf(o);
  c.seed = o.seedGiven ? o.seed : 1;
  c.dataDir = o.dataDir;
  c.assetsDir = AssetsDir(o);
  for (const auto& w : load.warnings) std::fprintf(stderr, "soulblast: settings: %s\n", w.c_str());
  c.settings = load.settings;
  c.settings.muted = true;
  if (o.frames >= 0) c.maxFrames = o.frames;
  c.remoteCloud = remoteCloud;
  autoplay::HeadlessSession session(c);
  if (o.shotEvery <= 0) {
    session.Play([&out](const autoplay::RunReport& r) { out.Write(r); });
    return session.Player().Stuck() ? 1 : 0;
  }
  if (!window) {
    std::fprintf(stderr, "soulblast: --screenshot-every needs the window build (SDL2)\n");
    return 1;
  }
  // A picture every N frames of the bot's session, to look at every screen it passes through.
  session.Player().OnReport([&out](const autoplay::RunReport& r) { out.Write(r); });
  eng::Runtime& rt = session.Rt();
  const std::unique_ptr<Picture> view =
      window->MakePicture(rt.Logger(), rt.ScreenWidth(), rt.ScreenHeight(), c.settings.font);
  std::filesystem::create_directories(o.shotDir);
  for (int64_t f = 0; !session.Player().Done() && (o.frames < 0 || f < o.frames); ++f) {
    session.Frame();
    if (f % o.shotEvery != 0) continue;
    char name[32];
    std::snprintf(name, sizeof name, "/f%07lld.png", static_cast<long long>(f));
    view->Draw(rt);
    view->SavePng(o.shotDir + name);
  }
  return session.Player().Stuck() ? 1 : 0;
}

int RunHeadless(const Options& o, const services::SettingsLoad& load, WindowModule* window,
                const services::RemoteCloudMaker& remoteCloud) {
  Session session(o, load, remoteCloud);
  eng::Runtime& rt = session.Rt();
  auto owned = std::make_unique<services::HeadlessDevice>(rt.Logger());
  services::HeadlessDevice& device = *owned;
  session.Start(std::move(owned));
  ScriptedPointer script(rt.ScreenWidth(), rt.ScreenHeight(), o.clicks);
  for (int64_t frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
    if (o.demoPointer) {
      PointerSample p = script.Next(rt, kHeadlessStep);
      rt.SetPointer(p.held, p.position);
    }
    rt.Step(kHeadlessStep);
    session.Settle();
    if (device.QuitRequested() || SweepOver(o, script)) break;
  }
  if (!o.screenshot.empty()) {
    if (!window) {
      rt.Logger().Error("desktop: --screenshot needs the window build (SDL2); no picture saved");
      return 1;
    }
    // No window: the last frame is drawn offscreen at the logical size.
    const std::unique_ptr<Picture> view = window->MakePicture(
        rt.Logger(), rt.ScreenWidth(), rt.ScreenHeight(), session.Settings().font);
    view->Draw(rt);
    if (!view->SavePng(o.screenshot)) return 1;
  }
  return 0;
}

}  // namespace

int Program::Run() {
  // A settings file the program cannot take whole stops the start before anything is opened:
  // running on the defaults instead would quietly use another data folder and backend.
  const services::SettingsLoad load = services::SettingsFile::Load(options_.settings);
  if (!load.errors.empty()) {
    for (const auto& e : load.errors) std::fprintf(stderr, "soulblast: settings: %s\n", e.c_str());
    std::fprintf(stderr,
                 "soulblast: not started: the settings file above must be mended or removed\n");
    return 2;
  }
  // Missing game files stop the start with the reason, rather than a run of blank screens.
  const std::string assets = AssetsDir(options_);
  if (const std::string why = MissingAssets(assets); !why.empty()) {
    std::fprintf(stderr,
                 "soulblast: not started: the game's pictures and sounds are missing (%s); "
                 "reinstall the game or give --assets DIR\n",
                 why.c_str());
    return kExitMissingFiles;
  }
  // Only settings that choose the server backend open the cloud module (and with it
  // cpp-httplib, OpenSSL and the compression libraries); a program built without it refused
  // those settings above.
  services::RemoteCloudMaker remoteCloud;
#ifdef SB_CLOUD_MODULE_FROM_BIN
  std::unique_ptr<services::CloudModule> cloud;
  if (load.settings.cloudBackend == "http") {
    auto loaded = LoadModule<services::CloudModule>(
        SB_CLOUD_MODULE_FROM_BIN, services::kCloudModuleFile, services::kCloudModuleEntry,
        services::CloudModuleStamp());
    if (!loaded.module) {
      std::fprintf(stderr,
                   "soulblast: not started: the cloud module %s cannot be used (%s); "
                   "reinstall the game, or choose cloud.backend = \"local\" in the settings\n",
                   loaded.file.c_str(), loaded.error.c_str());
      return kExitMissingFiles;
    }
    cloud = std::move(loaded.module);
    remoteCloud = cloud->Maker();
  }
#endif
  // Only a run that draws opens the window module (and with it SDL and the font libraries).
  std::unique_ptr<WindowModule> window;
#ifdef SB_WINDOW_MODULE_FROM_BIN
  if (Draws(options_)) {
    auto loaded = LoadModule<WindowModule>(SB_WINDOW_MODULE_FROM_BIN, kWindowModuleFile,
                                           kWindowModuleEntry, BuildStamp());
    if (!loaded.module) {
      std::fprintf(stderr,
                   "soulblast: not started: the window module %s cannot be used (%s); "
                   "reinstall the game, or use --headless without pictures\n",
                   loaded.file.c_str(), loaded.error.c_str());
      return kExitMissingFiles;
    }
    window = std::move(loaded.module);
    if (const std::string why = window->FontProblem(load.settings.font); !why.empty()) {
      std::fprintf(stderr, "soulblast: not started: %s\n", why.c_str());
      return kExitMissingFiles;
    }
  }
#endif
  if (!options_.tourDir.empty()) {
    if (!window) {
      std::fprintf(stderr, "soulblast: --tour needs the window build (SDL2)\n");
      return 1;
    }
    eng::Log log;
    return window->RunTour(options_.tourDir, AssetsDir(options_), SettingsOf(load, options_, log));
  }
  if (options_.autoplay && options_.headless)
    return RunAutoplayHeadless(options_, load, window.get(), remoteCloud);
  if (!options_.headless) {
    if (window) return window->RunWindow(options_, load, remoteCloud);
    std::fprintf(stderr, "soulblast: built without SDL2; running headless\n");
  }
  return RunHeadless(options_, load, window.get(), remoteCloud);
}

}  // namespace desk
