#pragma once
// The player's switches kept in the user settings file: only audio.sound, audio.music,
// audio.volume and device.vibrate are written, in place (or added under their table); every
// other line, comments included, stays. The file is replaced atomically (temporary file, then
// rename). A file that does not parse, or an edit that would not read back as written, leaves
// the file untouched.

#include <string>
#include <utility>
#include <vector>

#include "platform/settings.h"

namespace eng {

class PreferencesFile : public Preferences {
 public:
  explicit PreferencesFile(std::string path) : path_(std::move(path)) {}
  bool Save(const Settings& s, std::string& error) override;

  // One key to write: its table ("audio"), its name ("sound") and its TOML value ("true").
  struct Key {
    std::string table, name, value;
  };
  static std::vector<Key> KeysOf(const Settings& s);
  // The TOML text with those keys set; false (with the reason) when `text` does not parse or
  // the edit does not read back.
  static bool Update(const std::string& text, const std::vector<Key>& keys, std::string& out,
                     std::string& error);

 private:
  std::string path_;
};

}  // namespace eng
