/*
 * Sends the runtime's log through spdlog to stderr, a rotating file or both, and holds the helpers
 * that find the log folder and read a level's name. AttachLogOutput builds the sinks, replays the
 * lines logged so far, then installs itself as the log's sink. An empty folder, as DefaultLogDir
 * may return, means no file.
 */
#include "desktop/LogOutput.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace desk {
namespace {

constexpr char kPattern[] = "%Y-%m-%d %H:%M:%S.%e [%l] %v";

spdlog::level::level_enum SpdLevel(eng::LogLevel l) {
  switch (l) {
    case eng::LogLevel::Debug:
      return spdlog::level::debug;
    case eng::LogLevel::Info:
      return spdlog::level::info;
    case eng::LogLevel::Warn:
      return spdlog::level::warn;
    case eng::LogLevel::Error:
      return spdlog::level::err;
  }
  // Reached only by a value outside the enumerators.
  return spdlog::level::info;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

// Returns the log file's path, or an empty string when no file could be opened.
std::string AttachLogOutput(eng::Log& log, const LogOutputOptions& options) {
  std::vector<spdlog::sink_ptr> sinks;
  if (options.toStderr) sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  std::string file, warning;
  if (options.dir.empty()) {
    warning = "no home folder is known; the log goes to stderr only";
  } else {
    const std::string path = (std::filesystem::path(options.dir) / kLogFileName).string();
    std::error_code ec;
    // A failure here does not throw; opening the file decides, and `ec` then gives the more exact
    // reason.
    std::filesystem::create_directories(options.dir, ec);
    try {
      sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
          path, options.maxFileBytes, options.keptFiles));
      file = path;
    } catch (const spdlog::spdlog_ex& e) {
      warning = "cannot write the log file " + path + " (" +
                (ec ? ec.message() : std::string(e.what())) + "); the log goes to stderr only";
    }
  }
  // Printed directly, since the logger does not exist yet.
  if (!warning.empty()) std::fprintf(stderr, "soulblast: warning: %s\n", warning.c_str());

  // Not registered with spdlog: the sink below owns the logger and nothing else reaches it.
  auto logger = std::make_shared<spdlog::logger>("soulblast", sinks.begin(), sinks.end());
  logger->set_pattern(kPattern);
  logger->set_level(SpdLevel(options.level));
  logger->flush_on(spdlog::level::trace);  // every line is in the file before a crash

  // The runtime's own start-up lines (the asset scan's warnings).
  for (const std::string& line : log.Lines()) logger->warn(line);
  // The lambda's copy of the pointer keeps the logger alive. It is installed after the replay, so
  // earlier lines come first.
  log.SetSink([logger](eng::LogLevel level, const std::string& text) {
    logger->log(SpdLevel(level), text);
  });
  log.SetEcho(false);
  return file;
}

// With HOME=/home/u and no absolute XDG_STATE_HOME, gives /home/u/.local/state/soulblast.
std::string DefaultLogDir() {
  std::string base = Env("XDG_STATE_HOME");
  if (base.empty() || base[0] != '/') {  // a relative one is ignored, as for the other XDG folders
    const std::string home = Env("HOME");
    if (home.empty()) return "";
    base = home + "/.local/state";
  }
  return base + "/soulblast";
}

// Matches exact lower-case names only; "Info" or an empty text gives nullopt, leaving the choice
// to the caller.
std::optional<eng::LogLevel> ParseLogLevel(const std::string& text) {
  if (text == "debug") return eng::LogLevel::Debug;
  if (text == "info") return eng::LogLevel::Info;
  if (text == "warn") return eng::LogLevel::Warn;
  if (text == "error") return eng::LogLevel::Error;
  return std::nullopt;
}

}  // namespace desk
