#pragma once
// Opens the window module (desktop/WindowModule.h) for a run that draws: from the installed
// layout relative to the program's own folder, else beside the program (a build tree).
#include <memory>
#include <string>

#include "desktop/WindowModule.h"

namespace desk {

struct LoadedWindow {
  std::unique_ptr<WindowModule> module;  // empty when it could not be opened
  std::string file;                      // the file tried (or opened)
  std::string error;                     // why not: the loader's own words
};

// `fromExecutable`: the module's folder relative to the program's folder. The module stays
// loaded until the process ends (its audio and window threads may outlive any one object).
LoadedWindow LoadWindowModule(const std::string& fromExecutable);

}  // namespace desk
