/*
 * Finds the data folder through Linux's link to the running program; filesystem errors lead to the
 * fallback, not to exceptions.
 */
#include "install/InstallPaths.h"

#include <filesystem>
#include <system_error>

namespace install {

std::string ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "";
  return exe.parent_path().string();
}

std::string InstalledDataDir(const std::string& fromExecutable, const std::string& buildTree) {
  const std::string exeDir = ExecutableDir();
  if (!exeDir.empty()) {
    std::error_code ec;
    // Folds ".." purely as text: /usr/bin with ../share/NAME gives /usr/share/NAME. An absolute
    // fromExecutable would replace exeDir entirely.
    const std::filesystem::path installed =
        (std::filesystem::path(exeDir) / fromExecutable).lexically_normal();
    if (std::filesystem::is_directory(installed, ec)) return installed.string();
  }
  return buildTree;
}

}  // namespace install
