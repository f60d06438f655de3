// The window module's side of desktop/WindowModule.h: the window's frame loop, offscreen
// pictures, the font check and the tour, behind the module's one entry point.
#include <SDL.h>

#include <memory>

#include "autoplay/Bot.h"
#include "autoplay/ReportWriter.h"
#include "desktop/DesktopWindow.h"
#include "desktop/FontLibrary.h"
#include "desktop/OffscreenView.h"
#include "desktop/Renderer.h"
#include "desktop/Screenshot.h"
#include "desktop/ScriptedPointer.h"
#include "desktop/SdlDevice.h"
#include "desktop/Session.h"
#include "desktop/Tour.h"
#include "desktop/WindowModule.h"
#include "desktop/WindowPointer.h"

namespace desk {
namespace {

// The program hands its build stamp to the exported function, gets an SdlWindowModule back and
// reaches everything else through that object. For a window run, RunWindowLoop sets up the
// session, window, sound device and renderer. Each frame then goes from polled events through one
// pointer source into Runtime::Step, and out through the renderer. Offscreen pictures, the font
// check and the tour do not go through that loop.
constexpr char kTitle[] = "灵魂爆破 (soulblast)";

// Returns 1 when no window opens or the screenshot cannot be saved, else 0. The session is
// declared first, so it is destroyed last, after the renderer, the fonts and the window.
int RunWindowLoop(const Options& o, const services::SettingsLoad& load,
                  const services::RemoteCloudMaker& remoteCloud) {
  Session session(o, load, remoteCloud);
  eng::Runtime& rt = session.Rt();
  const eng::Settings& settings = session.Settings();
  DesktopWindow window(rt.Logger(), rt.ScreenWidth(), rt.ScreenHeight(), kTitle,
                       rt.AssetsDir() + "/icon.png");
  if (!window.Ok()) {
    rt.Logger().Error("desktop: no window; use --headless on a machine without a display");
    return 1;
  }
  auto owned = std::make_unique<SdlDevice>(rt.Logger(), settings.muted);
  // Taken before the move below: `owned` is empty afterwards, and the loop still asks the device
  // for its shake and its quit request.
  SdlDevice& device = *owned;
  session.Start(std::move(owned));
  FontLibrary fonts(rt.Logger(), settings.font);
  Renderer renderer(window.Device(), rt.Logger(), fonts);
  WindowPointer pointer;
  ScriptedPointer script(rt.ScreenWidth(), rt.ScreenHeight(), o.clicks);
  // --autoplay: the bot holds the pointer instead of the mouse, so a person can watch it play.
  std::unique_ptr<autoplay::ReportWriter> report;
  std::unique_ptr<autoplay::Bot> bot;
  if (o.autoplay) {
    report = std::make_unique<autoplay::ReportWriter>(o.report);
    bot = std::make_unique<autoplay::Bot>(BotConfigOf(o));
    // The callback holds `report` by reference, so `report` is declared before `bot` and outlives
    // it.
    bot->OnReport([&report](const autoplay::RunReport& r) { report->Write(r); });
  }

  const uint64_t freq = SDL_GetPerformanceFrequency();
  // Read just before the loop, so the first frame's time leaves out the loading above. Ticks over
  // frequency give seconds: 160,000 ticks at 10,000,000 a second are 0.016.
  uint64_t last = SDL_GetPerformanceCounter();
  // Returns the mapping it drew with, so the screenshot below reads back the same rectangle. The
  // device's shake is in layout units and becomes pixels here.
  auto drawFrame = [&]() {
    ViewMapping view = window.Mapping();
    eng::Vec2 shake = device.ShakeOffset();
    renderer.Draw(rt, view, {shake.x * view.Scale(), shake.y * view.Scale()});
    return view;
  };
  // A negative `frames` means no limit; 0 skips the loop, and a screenshot then shows the state
  // before any step.
  for (int64_t frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
    WindowEvents ev = window.Poll(pointer);
    if (ev.closed) break;
    ViewMapping view = window.Mapping();
    // Before Step, which is what takes the scroll, and with this frame's mapping, since the window
    // may have changed size.
    pointer.ApplyWheel(rt, view, ev.wheel);
    uint64_t now = SDL_GetPerformanceCounter();
    float dt = float(double(now - last) / double(freq));
    last = now;
    if (bot) {
      bot->Drive(rt);
      // The mouse sample is not used here but still has to end: otherwise a quick tap on the
      // window would stay held.
      pointer.EndSample();
    } else if (o.demoPointer) {
      PointerSample p = script.Next(rt, dt);
      rt.SetPointer(p.held, p.position);
      pointer.EndSample();
    } else {
      pointer.Apply(rt, view);
    }
    rt.Step(dt);
    // Leaves before drawing, so the state of this last step reaches a picture only through the
    // screenshot code below.
    if (device.QuitRequested() || (bot && bot->Done()) || SweepOver(o, script)) break;
    drawFrame();
    window.Present();
  }
  if (!o.screenshot.empty()) {
    // The state after the last frame, drawn once more and read back before it is shown.
    ViewMapping view = drawFrame();
    // Only the viewport is read back, which keeps the bars beside the logical screen out of the
    // file.
    PixelRect v = view.Viewport();
    if (!SaveScreenshot(window.Device(), SDL_Rect{int(v.x), int(v.y), int(v.w), int(v.h)},
                        o.screenshot, rt.Logger()))
      return 1;
  }
  return 0;
}

class OffscreenPicture : public Picture {
 public:
  OffscreenPicture(eng::Log& log, int width, int height, const std::string& font)
      : view_(log, width, height, font) {}
  bool Ok() const override { return view_.Ok(); }
  void Draw(eng::Runtime& rt) override { view_.Draw(rt); }
  bool SavePng(const std::string& file) override { return view_.SavePng(file); }

 private:
  OffscreenView view_;
};

class SdlWindowModule : public WindowModule {
 public:
  // Tries the font against a log of its own with echo off, so a failure prints nothing; the last
  // line logged becomes the reason.
  std::string FontProblem(const std::string& font) override {
    eng::Log probe;
    probe.SetEcho(false);
    if (FontLibrary(probe, font).Ok()) return "";
    std::string why = probe.Lines().empty() ? "no font" : probe.Lines().back();
    // The prefix is 9 characters long, so "desktop: no such font" becomes "no such font".
    if (why.rfind("desktop: ", 0) == 0) why.erase(0, 9);
    return why;
  }

  std::unique_ptr<Picture> MakePicture(eng::Log& log, int width, int height,
                                       const std::string& font) override {
    return std::make_unique<OffscreenPicture>(log, width, height, font);
  }

  int RunWindow(const Options& o, const services::SettingsLoad& load,
                const services::RemoteCloudMaker& remoteCloud) override {
    const int code = RunWindowLoop(o, load, remoteCloud);
    SDL_Quit();  // after every window, renderer and sound is gone
    return code;
  }

  int RunTour(const std::string& dir, const std::string& assetsDir,
              const services::ProgramSettings& settings) override {
    // The desk:: is needed: a plain RunTour would find this method and call itself without end.
    return desk::RunTour(dir, assetsDir, settings);
  }
};

}  // namespace
}  // namespace desk

// extern "C" keeps the name unmangled, so that it matches kWindowModuleEntry, by which the loader
// looks it up; default visibility keeps it exported.
extern "C" __attribute__((visibility("default"))) desk::WindowModule* soulblast_window_module(
    const char* stamp) {
  // Null is tested first because a std::string must not be compared with a null pointer.
  if (!stamp || desk::BuildStamp() != stamp) return nullptr;
  return new desk::SdlWindowModule();
}
