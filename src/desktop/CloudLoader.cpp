/*
 * Opens the module's file and calls its entry with this build's stamp; a null answer becomes an
 * error text and the file is closed again.
 */
#include "desktop/CloudLoader.h"

#include "desktop/ModuleLoader.h"

namespace desk {

LoadedCloud LoadCloudModule(const std::string& fromExecutable) {
  OpenedModule m =
      OpenModule(fromExecutable, services::kCloudModuleFile, services::kCloudModuleEntry);
  LoadedCloud out;
  out.file = m.file;
  out.error = m.error;
  // The error is already copied, so the caller learns the reason.
  if (!m.entry) return out;
  const std::string stamp = services::CloudModuleStamp();
  out.module.reset(reinterpret_cast<services::CloudModuleEntry>(m.entry)(stamp.c_str()));
  if (!out.module) {
    out.error = "it belongs to another build of the program (this one is \"" + stamp + "\")";
    CloseModule(m);
  }
  return out;
}

}  // namespace desk
