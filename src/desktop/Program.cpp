#include "desktop/Program.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "autoplay/Bot.h"
#include "autoplay/HeadlessSession.h"
#include "autoplay/ReportWriter.h"
#include "content/Content.h"
#include "desktop/DemoScene.h"
#include "desktop/LogOutput.h"
#include "desktop/ScriptedPointer.h"
#include "install/InstallPaths.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "services/HeadlessDevice.h"
#include "services/LocalServices.h"
#include "services/PreferencesFile.h"
#include "services/SettingsFile.h"
#include "services/SqliteCloud.h"
#ifdef SB_HAVE_HTTP_CLOUD
#include "httpcloud/HttpCloud.h"
#endif
#ifdef SB_HAVE_SDL
#include <SDL.h>

#include "desktop/DesktopWindow.h"
#include "desktop/FontLibrary.h"
#include "desktop/OffscreenView.h"
#include "desktop/Renderer.h"
#include "desktop/Screenshot.h"
#include "desktop/SdlDevice.h"
#include "desktop/Tour.h"
#include "desktop/WindowPointer.h"
#endif

// The program target sets both; the test and benchmark builds of these sources use these.
#ifndef SB_DATA_FROM_BIN
#define SB_DATA_FROM_BIN "../share/soulblast"
#endif
#ifndef SB_VERSION
#define SB_VERSION "(unversioned build)"
#endif

namespace desk {
namespace {

constexpr float kHeadlessStep = 1.0f / 60.0f;
constexpr char kTitle[] = "灵魂爆破 (soulblast)";

// The installed data (bin/../share/soulblast), else the source tree's assets; --assets over both.
std::string AssetsDir(const Options& o) {
  if (!o.assetsDir.empty()) return o.assetsDir;
  return install::InstalledDataDir(SB_DATA_FROM_BIN, SB_ASSETS_DIR);
}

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

// The runs that draw the screens need the font; a plain headless run does not.
bool Draws(const Options& o) {
  return !o.headless || !o.screenshot.empty() || o.shotEvery > 0 || !o.tourDir.empty();
}

uint64_t Seed(const Options& o) {
  if (o.seedGiven) return o.seed;
  return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
}

// Settings from the files (already loaded and sound), then the command line over them.
services::ProgramSettings SettingsOf(const services::SettingsLoad& load, const Options& o,
                                     eng::Log& log) {
  for (const auto& w : load.warnings) log.Warn("settings: " + w);
  services::ProgramSettings s = load.settings;
  if (o.mute) s.muted = true;
  if (!o.dataDir.empty()) s.dataDir = o.dataDir;
  return s;
}

class Session {
 public:
  Session(const Options& o, const services::SettingsLoad& load) : options_(o) {
    eng::RuntimeConfig cfg;
    cfg.seed = Seed(o);
    cfg.assetsDir = AssetsDir(o);
    rt_ = std::make_unique<eng::Runtime>(cfg);
    LogOutputOptions log;
    log.dir = DefaultLogDir();
    log.level = ParseLogLevel(load.settings.logLevel).value_or(eng::LogLevel::Info);
    const std::string logFile = AttachLogOutput(rt_->Logger(), log);
    rt_->Logger().Info("desktop: soulblast " SB_VERSION ", assets in " + cfg.assetsDir +
                       (logFile.empty() ? "" : ", log in " + logFile));
    settings_ = SettingsOf(load, o, rt_->Logger());
    rt_->Shared<eng::Settings>() = settings_;
  }

  // The runtime goes first: nothing it frees may reach a device that is already gone.
  ~Session() {
    services_.reset();
    rt_.reset();
    device_.reset();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  eng::Runtime& Rt() { return *rt_; }
  const services::ProgramSettings& Settings() const { return settings_; }
  // Headless: every answer of the cloud is in before the next frame, as in the bot's session,
  // so a frame count shows the same state whatever the worker's pace (a time-out counted in
  // game time would otherwise fire long before the answer in real time).
  void Settle() {
    services_->Store().WaitIdle();
#ifdef SB_HAVE_HTTP_CLOUD
    if (auto* server = dynamic_cast<services::HttpCloud*>(services_->Remote())) server->WaitIdle();
#endif
  }

  // Content and the first scene; the device is in place before the scene is built.
  template <class D>
  D& Start(std::unique_ptr<D> device) {
    D& d = *device;
    device_ = std::move(device);
    rt_->Svc().device = &d;
    d.SetOptions(eng::OptionsOf(settings_));
    preferences_ =
        std::make_unique<services::PreferencesFile>(services::SettingsFile::UserFilePath());
    rt_->Svc().preferences = preferences_.get();
    services::LocalServicesOptions services;
#ifdef SB_HAVE_HTTP_CLOUD
    services.remoteCloud = services::HttpCloud::Maker();
#endif
    services_ = std::make_unique<services::LocalServices>(*rt_, settings_, std::move(services));
    rt_->Logger().Info("desktop: data in " + services_->DataDir());
    RegisterContent(*rt_);
    RegisterDemoScene(*rt_);
    std::string scene = options_.demo            ? kDemoScene
                        : options_.scene.empty() ? kFirstScene
                                                 : options_.scene;
    rt_->Logger().Info("desktop: starting in " + scene);
    rt_->LoadSceneNow(scene);
    return d;
  }

 private:
  const Options& options_;
  std::unique_ptr<eng::Runtime> rt_;
  services::ProgramSettings settings_;
  std::unique_ptr<eng::Device> device_;
  std::unique_ptr<services::LocalServices> services_;
  std::unique_ptr<services::PreferencesFile> preferences_;
};

autoplay::BotConfig BotConfigOf(const Options& o) {
  autoplay::BotConfig c;
  c.runs = o.runs;
  c.ParseDifficulty(o.difficulty);
  c.superMode = o.superMode;
  c.buyTalents = !o.noTalents;
  return c;
}

// The bot without a window: a session of its own with a fixed step and a simulated calendar,
// on a fresh data folder unless --data-dir names one; seed 1 unless --seed is given, so the
// same options give the same report.
int RunAutoplayHeadless(const Options& o, const services::SettingsLoad& load) {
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
  autoplay::HeadlessSession session(c);
  if (o.shotEvery <= 0) {
    session.Play([&out](const autoplay::RunReport& r) { out.Write(r); });
    return session.Player().Stuck() ? 1 : 0;
  }
#ifdef SB_HAVE_SDL
  // A picture every N frames of the bot's session, to look at every screen it passes through.
  session.Player().OnReport([&out](const autoplay::RunReport& r) { out.Write(r); });
  eng::Runtime& rt = session.Rt();
  OffscreenView view(rt.Logger(), rt.ScreenWidth(), rt.ScreenHeight(), c.settings.font);
  std::filesystem::create_directories(o.shotDir);
  for (int64_t f = 0; !session.Player().Done() && (o.frames < 0 || f < o.frames); ++f) {
    session.Frame();
    if (f % o.shotEvery != 0) continue;
    char name[32];
    std::snprintf(name, sizeof name, "/f%07lld.png", static_cast<long long>(f));
    view.Draw(rt);
    view.SavePng(o.shotDir + name);
  }
  return session.Player().Stuck() ? 1 : 0;
#else
  std::fprintf(stderr, "soulblast: --screenshot-every needs the window build (SDL2)\n");
  return 1;
#endif
}

// --sweep-frames: the scripted pointer has swept for that many frames after its clicks.
bool SweepOver(const Options& o, const ScriptedPointer& script) {
  return o.sweepFrames >= 0 && script.SweepFrames() >= o.sweepFrames;
}

int RunHeadless(const Options& o, const services::SettingsLoad& load) {
  Session session(o, load);
  eng::Runtime& rt = session.Rt();
  services::HeadlessDevice& device =
      session.Start(std::make_unique<services::HeadlessDevice>(rt.Logger()));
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
#ifdef SB_HAVE_SDL
    // No window: the last frame is drawn offscreen at the logical size.
    OffscreenView view(rt.Logger(), rt.ScreenWidth(), rt.ScreenHeight(), session.Settings().font);
    view.Draw(rt);
    if (!view.SavePng(o.screenshot)) return 1;
#else
    rt.Logger().Error("desktop: --screenshot needs the window build (SDL2); no picture saved");
    return 1;
#endif
  }
  return 0;
}

#ifdef SB_HAVE_SDL
int RunWindow(const Options& o, const services::SettingsLoad& load) {
  Session session(o, load);
  eng::Runtime& rt = session.Rt();
  const eng::Settings& settings = session.Settings();
  DesktopWindow window(rt.Logger(), rt.ScreenWidth(), rt.ScreenHeight(), kTitle,
                       rt.AssetsDir() + "/icon.png");
  if (!window.Ok()) {
    rt.Logger().Error("desktop: no window; use --headless on a machine without a display");
    return 1;
  }
  SdlDevice& device = session.Start(std::make_unique<SdlDevice>(rt.Logger(), settings.muted));
  FontLibrary fonts(rt.Logger(), settings.font);
  Renderer renderer(window.Sdl(), rt.Logger(), fonts);
  WindowPointer pointer;
  ScriptedPointer script(rt.ScreenWidth(), rt.ScreenHeight(), o.clicks);
  // --autoplay: the bot holds the pointer instead of the mouse, so a person can watch it play.
  std::unique_ptr<autoplay::ReportWriter> report;
  std::unique_ptr<autoplay::Bot> bot;
  if (o.autoplay) {
    report = std::make_unique<autoplay::ReportWriter>(o.report);
    bot = std::make_unique<autoplay::Bot>(BotConfigOf(o));
    bot->OnReport([&report](const autoplay::RunReport& r) { report->Write(r); });
  }

  const uint64_t freq = SDL_GetPerformanceFrequency();
  uint64_t last = SDL_GetPerformanceCounter();
  auto drawFrame = [&]() {
    ViewMapping view = window.Mapping();
    eng::Vec2 shake = device.ShakeOffset();
    renderer.Draw(rt, view, {shake.x * view.Scale(), shake.y * view.Scale()});
    return view;
  };
  for (int64_t frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
    WindowEvents ev = window.Poll(pointer);
    if (ev.closed) break;
    ViewMapping view = window.Mapping();
    pointer.ApplyWheel(rt, view, ev.wheel);
    uint64_t now = SDL_GetPerformanceCounter();
    float dt = float(double(now - last) / double(freq));
    last = now;
    if (bot) {
      bot->Drive(rt);
      pointer.EndSample();
    } else if (o.demoPointer) {
      PointerSample p = script.Next(rt, dt);
      rt.SetPointer(p.held, p.position);
      pointer.EndSample();
    } else {
      pointer.Apply(rt, view);
    }
    rt.Step(dt);
    if (device.QuitRequested() || (bot && bot->Done()) || SweepOver(o, script)) break;
    drawFrame();
    window.Present();
  }
  if (!o.screenshot.empty()) {
    // The state after the last frame, drawn once more and read back before it is shown.
    ViewMapping view = drawFrame();
    PixelRect v = view.Viewport();
    if (!SaveScreenshot(window.Sdl(), SDL_Rect{int(v.x), int(v.y), int(v.w), int(v.h)},
                        o.screenshot, rt.Logger()))
      return 1;
  }
  return 0;
}
#endif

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
#ifdef SB_HAVE_SDL
  if (Draws(options_)) {
    eng::Log probe;
    probe.SetEcho(false);
    if (!FontLibrary(probe, load.settings.font).Ok()) {
      std::string why = probe.Lines().empty() ? "no font" : probe.Lines().back();
      if (why.rfind("desktop: ", 0) == 0) why.erase(0, 9);
      std::fprintf(stderr, "soulblast: not started: %s\n", why.c_str());
      return kExitMissingFiles;
    }
  }
#endif
  if (!options_.tourDir.empty()) {
#ifdef SB_HAVE_SDL
    eng::Log log;
    return RunTour(options_.tourDir, AssetsDir(options_), SettingsOf(load, options_, log));
#else
    std::fprintf(stderr, "soulblast: --tour needs the window build (SDL2)\n");
    return 1;
#endif
  }
  if (options_.autoplay && options_.headless) return RunAutoplayHeadless(options_, load);
#ifdef SB_HAVE_SDL
  if (!options_.headless) {
    int code = RunWindow(options_, load);
    SDL_Quit();  // after every window, renderer and sound is gone
    return code;
  }
#else
  if (!options_.headless)
    return std::fprintf(stderr, "soulblast: built without SDL2; running headless\n"),
           RunHeadless(options_, load);
#endif
  return RunHeadless(options_, load);
}

}  // namespace desk
