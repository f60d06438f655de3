/*
 * Opens the module's library, passes its entry point this program's build stamp and returns the
 * module object, or the reason there is none.
 */
#include "desktop/WindowLoader.h"

#include "desktop/ModuleLoader.h"

namespace desk {

LoadedWindow LoadWindowModule(const std::string& fromExecutable) {
  OpenedModule m = OpenModule(fromExecutable, kWindowModuleFile, kWindowModuleEntry);
  LoadedWindow out;
  out.file = m.file;
  out.error = m.error;
  if (!m.entry) return out;
  out.module.reset(reinterpret_cast<WindowModuleEntry>(m.entry)(BuildStamp().c_str()));
  // A null module means the stamps differ.
  if (!out.module) {
    out.error = "it belongs to another build of the program (this one is \"" + BuildStamp() + "\")";
    CloseModule(m);
  }
  return out;
}

}  // namespace desk
