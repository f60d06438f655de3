#pragma once
// Opens one of the program's modules (the window, the cloud client) with dlopen: from the
// installed layout relative to the program's own folder, else beside the program (a build tree).
#include <string>

namespace desk {

struct OpenedModule {
  void* handle = nullptr;  // null when it could not be opened
  void* entry = nullptr;   // the entry point, when the module has it
  std::string file;        // the file tried (or opened)
  std::string error;       // why not: the loader's own words
};

// `fromExecutable`: the module's folder relative to the program's folder. Every symbol is bound
// when the module is opened, so one of another build fails here with the loader's reason rather
// than later in the middle of a frame.
OpenedModule OpenModule(const std::string& fromExecutable, const char* file, const char* entry);
// Closes a module whose entry point refused the program; a module in use stays loaded until the
// process ends (its threads may outlive any one object).
void CloseModule(OpenedModule& m);

}  // namespace desk
