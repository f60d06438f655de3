#pragma once
// Opens one of the program's modules (the window, the cloud client) with dlopen: from the
// installed layout relative to the program's own folder, else beside the program (a build tree).
#include <memory>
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

// A module's object made by its entry point, or why there is none.
template <class Module>
struct LoadedModule {
  std::unique_ptr<Module> module;  // empty when it could not be opened
  std::string file;                // the file tried (or opened)
  std::string error;               // why not: the loader's own words
};

// Opens `file` as OpenModule does and asks its entry point (Module* (*)(const char* stamp)) for
// the module's object; a module that refuses the program's `stamp` is closed again. A module in
// use stays loaded until the process ends.
template <class Module>
LoadedModule<Module> LoadModule(const std::string& fromExecutable, const char* file,
                                const char* entry, const std::string& stamp) {
  OpenedModule m = OpenModule(fromExecutable, file, entry);
  LoadedModule<Module> out;
  out.file = m.file;
  out.error = m.error;
  if (!m.entry) return out;
  out.module.reset(reinterpret_cast<Module* (*)(const char*)>(m.entry)(stamp.c_str()));
  if (!out.module) {
    out.error = "it belongs to another build of the program (this one is \"" + stamp + "\")";
    CloseModule(m);
  }
  return out;
}

}  // namespace desk
