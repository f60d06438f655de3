#pragma once
// The player's switches kept in the user settings file: only audio.sound, audio.music,
// audio.volume and device.vibrate are written, in place (or added under their table); every
// other line, comments included, stays. The file is replaced atomically (temporary file, then
// rename). A file that does not parse, or an edit that would not read back as written, leaves
// the file untouched. Saves run one at a time, in order, on the file's own worker thread
// (or on a thread waiting in WaitIdle).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings.h"
#include "services/Worker.h"

namespace services {

class PreferencesFile : public eng::Preferences {
 public:
  explicit PreferencesFile(std::string path)
      : path_(std::move(path)), worker_(std::make_unique<Worker>()) {}
  ~PreferencesFile() override;  // writes the saves already asked for, then joins the worker
  eng::Async<eng::Status> Save(const eng::Settings& s) override;
  // The write itself, on the calling thread: false with the reason when nothing was written.
  bool Write(const eng::Settings& s, std::string& error);
  void WaitIdle();  // blocks until every save asked for so far is written (tests, shutdown)

  // One key to write: its table ("audio"), its name ("sound") and its TOML value ("true").
  struct Key {
    std::string table, name, value;
  };
  static std::vector<Key> KeysOf(const eng::Settings& s);
  // The TOML text with those keys set; false (with the reason) when `text` does not parse or
  // the edit does not read back.
  static bool Update(const std::string& text, const std::vector<Key>& keys, std::string& out,
                     std::string& error);

 private:
  std::string path_;
  std::unique_ptr<Worker> worker_;  // last: destroyed first, while path_ still stands
};

}  // namespace services
