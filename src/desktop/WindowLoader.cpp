#include "desktop/WindowLoader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "install/InstallPaths.h"

namespace desk {

LoadedWindow LoadWindowModule(const std::string& fromExecutable) {
  namespace fs = std::filesystem;
  LoadedWindow out;
  const fs::path exeDir = install::ExecutableDir();
  if (exeDir.empty()) {
    out.file = kWindowModuleFile;
    out.error = "the program's own folder cannot be read from /proc/self/exe";
    return out;
  }
  const std::vector<fs::path> candidates = {
      (exeDir / fromExecutable / kWindowModuleFile).lexically_normal(), exeDir / kWindowModuleFile};
  out.file = candidates.front().string();
  for (const fs::path& c : candidates) {
    std::error_code ec;
    if (fs::exists(c, ec)) {
      out.file = c.string();
      break;
    }
  }
  // Every symbol is bound now, so a module from another build fails here with the loader's
  // reason rather than later in the middle of a frame.
  void* handle = dlopen(out.file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    out.error = why ? why : "cannot be opened";
    return out;
  }
  auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(handle, kWindowModuleEntry));
  if (!entry) {
    const char* why = dlerror();
    out.error = why ? why : std::string("no entry point ") + kWindowModuleEntry;
    dlclose(handle);
    return out;
  }
  out.module.reset(entry(BuildStamp().c_str()));
  if (!out.module) {
    out.error = "it belongs to another build of the program (this one is \"" + BuildStamp() + "\")";
    dlclose(handle);
  }
  return out;
}

}  // namespace desk
