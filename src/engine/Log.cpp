/*
 * Keeps the latest 2000 messages in memory under a lock and passes each one on to stderr and an
 * optional sink.
 */
#include <cstdio>

#include "platform/engine.h"

namespace eng {

namespace {
constexpr size_t kMaxLines = 2000;

const char* Prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Debug:
      return "[D] ";
    case LogLevel::Info:
      return "[I] ";
    case LogLevel::Warn:
      return "[W] ";
    case LogLevel::Error:
      return "[E] ";
  }
  return "";
}
}  // namespace

void Log::Write(LogLevel level, const std::string& text) {
  std::function<void(LogLevel, const std::string&)> sink;
  bool echo;
  {
    std::lock_guard lock(m_);
    lines_.push_back(text);
    while (lines_.size() > kMaxLines) lines_.pop_front();
    echo = echo_;
    // The sink is copied under the lock but called after its release, so a sink that calls back
    // into this log does not deadlock.
    sink = sink_;
  }
  if (echo) std::fprintf(stderr, "%s%s\n", Prefix(level), text.c_str());
  if (sink) sink(level, text);
}

bool Log::Contains(const std::string& fragment) const {
  std::lock_guard lock(m_);
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace eng
