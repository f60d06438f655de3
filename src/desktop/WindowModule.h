#pragma once
// What the program asks of its window module: the window, sound, fonts and pictures (everything
// that needs SDL2, SDL2_mixer, SDL2_ttf, SDL2_image, fontconfig, freetype and harfbuzz) are a
// shared object beside the program, opened only by a run that draws or plays sound, so a headless
// run loads none of those libraries. The module takes the game's types from the program itself
// (the program exports its symbols), so both sides must come from the same build: the program
// hands its build's stamp to the module's one entry point, which refuses any other.
#include <memory>
#include <string>

#include "desktop/CommandLine.h"
#include "platform/engine.h"
#include "services/LocalServices.h"
#include "services/Settings.h"
#include "services/SettingsFile.h"

#ifndef SB_VERSION
#define SB_VERSION "(unversioned build)"
#endif

namespace desk {

// The screen of a runtime drawn into memory at a fixed size, saved as PNG files.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual bool Ok() const = 0;
  virtual void Draw(eng::Runtime& rt) = 0;
  virtual bool SavePng(const std::string& file) = 0;
};

class WindowModule {
 public:
  virtual ~WindowModule() = default;
  // Why no font can be drawn with for the window.font setting `font`, or empty when one can.
  virtual std::string FontProblem(const std::string& font) = 0;
  // A picture of width x height pixels of a runtime's logical screen (font: window.font).
  virtual std::unique_ptr<Picture> MakePicture(eng::Log& log, int width, int height,
                                               const std::string& font) = 0;
  // The game in its window until it is closed (or --frames, the bot, the sweep end it), with
  // --screenshot of the last frame; the process's exit code.
  // `remoteCloud`: the server backend's client for settings that choose it (the cloud module's).
  virtual int RunWindow(const Options& o, const services::SettingsLoad& load,
                        const services::RemoteCloudMaker& remoteCloud) = 0;
  // --tour DIR (see desktop/Tour.h); the process's exit code.
  virtual int RunTour(const std::string& dir, const std::string& assetsDir,
                      const services::ProgramSettings& settings) = 0;
};

// The module's file name, and its folder relative to the program's own (installed layout; a
// build tree keeps the module beside the program).
inline constexpr char kWindowModuleFile[] = "soulblast-window.so";
// The one entry point the module exports (extern "C"): given the program's BuildStamp(), a new
// module object (the caller owns it), or nullptr when the stamp is not the module's own.
inline constexpr char kWindowModuleEntry[] = "soulblast_window_module";
using WindowModuleEntry = WindowModule* (*)(const char* stamp);

// What both sides of the boundary must agree on: the version and the layout of what crosses.
inline std::string BuildStamp() {
  return std::string("soulblast " SB_VERSION " window 2 ") + std::to_string(sizeof(Options)) + " " +
         std::to_string(sizeof(services::SettingsLoad)) + " " +
         std::to_string(sizeof(eng::Runtime)) + " " + std::to_string(sizeof(eng::Log));
}

}  // namespace desk
