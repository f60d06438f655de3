#pragma once
// Where an installed program finds its data: next to its own executable (bin/../share/NAME, as
// `cmake --install` and the Debian package lay it out), else the source tree the build was made
// from, so an uninstalled build runs from any folder too.
#include <string>

namespace install {

// The folder of the running executable (from /proc/self/exe); empty when it cannot be read.
std::string ExecutableDir();

// `fromExecutable` taken relative to ExecutableDir() when that folder exists, else `buildTree`.
std::string InstalledDataDir(const std::string& fromExecutable, const std::string& buildTree);

}  // namespace install
