#pragma once
// Loading the settings: built-in defaults, then the user file ($XDG_CONFIG_HOME/soulblast/
// settings.toml or ~/.config/soulblast/settings.toml), then a file given with --settings.
// A file is taken whole or not at all. One that cannot be read, is larger than 1 MB or nested
// too deep (both refused before parsing), does not parse, or holds a value its key cannot take
// is refused (each fault a line naming the file, the line and the reason), and the program
// does not start on it. A key the program does not know is only a warning. A missing user file is
// fine.

#include <string>
#include <vector>

#include "services/Settings.h"

namespace services {

struct SettingsLoad {
  ProgramSettings settings;
  std::vector<std::string> errors;    // a file refused: the program must not start
  std::vector<std::string> warnings;  // unknown keys: logged, the file is still taken
  std::vector<std::string> files;     // the files that were read
};

class SettingsFile {
 public:
  // Applies one TOML file's values over `s`, or none of them when the file is refused (the
  // reason goes to `errors`). A missing file is an error only when `required` is set.
  static void Apply(const std::string& path, ProgramSettings& s, std::vector<std::string>& errors,
                    std::vector<std::string>& warnings, bool required);
  // Applies TOML text (`name` is used in error lines).
  static void ApplyText(const std::string& text, const std::string& name, ProgramSettings& s,
                        std::vector<std::string>& errors, std::vector<std::string>& warnings);
  // Defaults, then the user file, then `explicitPath` (when not empty).
  static SettingsLoad Load(const std::string& explicitPath);
  static std::string UserFilePath();  // empty when no home is known
  static std::string DefaultDataDir();
};

}  // namespace services
