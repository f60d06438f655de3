#pragma once
// The command line of the program. Each option is one row of a table (name, argument, help,
// what it sets), so a new option is one more row; CLI11 reads the words.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace desk {

struct Options {
  bool headless = false;
  int64_t frames = -1;     // quit after this many frames; -1 = run until closed
  std::string screenshot;  // PNG of the last frame
  uint64_t seed = 0;
  bool seedGiven = false;  // otherwise a fresh seed from the clock
  std::string settings;
  std::string dataDir;
  std::string assetsDir;
  bool mute = false;
  bool demo = false;                // the renderer's demo scene instead of the game
  bool demoPointer = false;         // a scripted pointer that holds and sweeps across the screen
  std::vector<std::string> clicks;  // buttons (object names) the scripted pointer clicks first
  int64_t sweepFrames = -1;         // quit this many frames after the clicks (-1: never)
  std::string scene;                // start in this scene instead of the first one
  bool help = false;
  bool version = false;

  // --autoplay: the bot plays (see autoplay/Bot.h); runs, report file, difficulty, super mode
  bool autoplay = false;
  int runs = 1;
  std::string report;  // JSON lines of the runs; empty: standard output
  std::string difficulty = "0,0,0";
  bool superMode = false;
  bool noTalents = false;  // the bot buys no talents (balance comparisons)
  // --screenshot-every N DIR: headless autoplay saves a PNG every N frames into DIR
  int64_t shotEvery = 0;
  std::string shotDir;
  std::string tourDir;  // --tour DIR: a picture of every screen and state, and an index
};

struct OptionRow {
  std::string name;  // "--frames"; "-h,--help" gives a short form too
  std::string arg;   // "N", or empty for a flag
  std::string help;  // empty: a hidden option for tests and development
  // Applies the option; returns false when the argument is not acceptable.
  std::function<bool(Options&, const std::string&)> apply;
};

class CommandLine {
 public:
  CommandLine();
  // Parses argv[1..]; on an error returns nothing and sets Error().
  std::optional<Options> Parse(const std::vector<std::string>& args);
  const std::string& Error() const { return error_; }
  std::string Usage(const std::string& program) const;
  void Add(OptionRow row) { rows_.push_back(std::move(row)); }

 private:
  std::vector<OptionRow> rows_;
  std::string error_;
};

}  // namespace desk
