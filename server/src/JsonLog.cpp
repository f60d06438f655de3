/*
 * Turns a message and its fields into one JSON line on the shared stream; the level methods and
 * Request all end in Write, which alone takes the lock.
 */
#include "JsonLog.h"

#include <chrono>
#include <ostream>

namespace sbs {

void JsonLog::Write(const char* level, const std::string& msg, nlohmann::json fields) {
  // A keyed assignment on an array or a scalar would throw, so such input gives way to an empty
  // object.
  if (!fields.is_object()) fields = nlohmann::json::object();
  fields["ts"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  fields["level"] = level;
  fields["msg"] = msg;
  // Invalid UTF-8 is replaced instead of throwing.
  std::string line = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(m_);
  out_ << line << '\n';
  out_.flush();
}

void JsonLog::Info(const std::string& msg, nlohmann::json fields) {
  Write("info", msg, std::move(fields));
}
void JsonLog::Warn(const std::string& msg, nlohmann::json fields) {
  Write("warn", msg, std::move(fields));
}
void JsonLog::Error(const std::string& msg, nlohmann::json fields) {
  Write("error", msg, std::move(fields));
}
void JsonLog::Request(nlohmann::json fields) {
  if (!quiet_) Write("info", "request", std::move(fields));
}

}  // namespace sbs
