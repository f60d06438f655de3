#pragma once
// Opens the cloud module (services/CloudModule.h) for a run whose settings choose the server
// backend: from the installed layout relative to the program's own folder, else beside the
// program (a build tree).
#include <memory>
#include <string>

#include "services/CloudModule.h"

namespace desk {

struct LoadedCloud {
  std::unique_ptr<services::CloudModule> module;  // empty when it could not be opened
  std::string file;                               // the file tried (or opened)
  std::string error;                              // why not: the loader's own words
};

// `fromExecutable`: the module's folder relative to the program's folder. The module stays
// loaded until the process ends (its clients' worker threads may outlive any one object).
LoadedCloud LoadCloudModule(const std::string& fromExecutable);

}  // namespace desk
