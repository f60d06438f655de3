#pragma once
// Loading the settings: built-in defaults, then the user file ($XDG_CONFIG_HOME/soulblast/
// settings.toml or ~/.config/soulblast/settings.toml), then a file given with --settings.
// A file that does not parse, or a value of the wrong type, is reported (file, line, key) and
// skipped: the values already in place stay, and the game still starts.

#include <string>
#include <vector>

#include "platform/settings.h"

namespace eng {

struct SettingsLoad {
  Settings settings;
  std::vector<std::string> errors;  // one clear line per problem
  std::vector<std::string> files;   // the files that were read
};

class SettingsFile {
 public:
  // Applies one TOML file's values over `s`; problems go to `errors`. A missing file is an
  // error only when `required` is set.
  static void Apply(const std::string& path, Settings& s, std::vector<std::string>& errors,
                    bool required);
  // Applies TOML text (`name` is used in error lines).
  static void ApplyText(const std::string& text, const std::string& name, Settings& s,
                        std::vector<std::string>& errors);
  // Defaults, then the user file, then `explicitPath` (when not empty).
  static SettingsLoad Load(const std::string& explicitPath);
  static std::string UserFilePath();  // empty when no home is known
  static std::string DefaultDataDir();
};

}  // namespace eng
