/*
 * Turns a module's file name into a loaded library and the address of one symbol in it; a failure
 * at any step comes back as text in `error` with a null `entry`.
 */
#include "desktop/ModuleLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "install/InstallPaths.h"

namespace desk {

OpenedModule OpenModule(const std::string& fromExecutable, const char* file, const char* entry) {
  namespace fs = std::filesystem;
  OpenedModule out;
  const fs::path exeDir = install::ExecutableDir();
  if (exeDir.empty()) {
    out.file = file;
    out.error = "the program's own folder cannot be read from /proc/self/exe";
    return out;
  }
  const std::vector<fs::path> candidates = {(exeDir / fromExecutable / file).lexically_normal(),
                                            exeDir / file};
  // When neither file exists this stays the installed path, so the loader's message names where
  // the module belongs.
  out.file = candidates.front().string();
  for (const fs::path& c : candidates) {
    std::error_code ec;
    if (fs::exists(c, ec)) {
      out.file = c.string();
      break;
    }
  }
  out.handle = dlopen(out.file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!out.handle) {
    const char* why = dlerror();
    out.error = why ? why : "cannot be opened";
    return out;
  }
  out.entry = dlsym(out.handle, entry);
  if (!out.entry) {
    const char* why = dlerror();
    out.error = why ? why : std::string("no entry point ") + entry;
    // The reason is copied before this, as dlclose may replace the text dlerror returned; `file`
    // and `error` stay set.
    CloseModule(out);
  }
  return out;
}

void CloseModule(OpenedModule& m) {
  if (m.handle) dlclose(m.handle);
  m.handle = nullptr;
  m.entry = nullptr;
}

}  // namespace desk
