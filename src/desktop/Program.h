#pragma once
// The program: builds the runtime, the settings and the services, registers the content, loads
// the first scene and runs the frame loop, in the window or headless.

#include "desktop/CommandLine.h"

namespace desk {

// The scene the game opens in.
inline constexpr char kFirstScene[] = "LoginScene";

// The exit code when the game's own files (pictures and sounds, the font) are missing; a
// settings file that cannot be taken is 2.
inline constexpr int kExitMissingFiles = 3;

class Program {
 public:
  explicit Program(Options options) : options_(std::move(options)) {}
  int Run();  // the process's exit code

 private:
  Options options_;
};

}  // namespace desk
