#pragma once
// Where the program's log goes: standard error and a rotating file in the state folder
// ($XDG_STATE_HOME/soulblast, or ~/.local/state/soulblast), each line with its time and level,
// written through spdlog. It is the sink of the game's Log, so the game writes to eng::Log as
// before.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/engine.h"

namespace desk {

inline constexpr char kLogFileName[] = "soulblast.log";

struct LogOutputOptions {
  std::string dir;                            // the folder of the log file
  eng::LogLevel level = eng::LogLevel::Info;  // lines below this level are left out
  size_t maxFileBytes = size_t{1} << 20;      // a full file is rotated to soulblast.1.log, ...
  size_t keptFiles = 3;                       // rotated files kept beside the current one
  bool toStderr = true;
};

// Takes over `log`'s output before any other thread writes to it: its own echo is switched
// off, the lines it already holds are written, and every later line goes to stderr and the
// file. The sink owns the spdlog logger, so it lives as long as `log`. A folder that cannot be
// made or written is a warning on stderr and the lines go to stderr alone. Returns the log
// file's path, or empty in that case.
std::string AttachLogOutput(eng::Log& log, const LogOutputOptions& options);

// $XDG_STATE_HOME/soulblast (an absolute one), else ~/.local/state/soulblast; empty when no
// home is known.
std::string DefaultLogDir();

// "debug", "info", "warn" or "error"; nothing for another text.
std::optional<eng::LogLevel> ParseLogLevel(const std::string& text);

}  // namespace desk
