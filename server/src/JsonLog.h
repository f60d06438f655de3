#pragma once
// Structured log: one JSON object per line ({"ts", "level", "msg", ...fields}) written to a
// stream under a lock. Callers never pass secrets (tokens, session ids) as fields.

#include <iosfwd>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace sbs {

class JsonLog {
 public:
  explicit JsonLog(std::ostream& out, bool quiet = false) : out_(out), quiet_(quiet) {}
  void Info(const std::string& msg, nlohmann::json fields = nlohmann::json::object());
  void Warn(const std::string& msg, nlohmann::json fields = nlohmann::json::object());
  void Error(const std::string& msg, nlohmann::json fields = nlohmann::json::object());
  // Request lines are left out when quiet (load runs); other lines are always written.
  void Request(nlohmann::json fields);

 private:
  void Write(const char* level, const std::string& msg, nlohmann::json fields);
  std::ostream& out_;
  bool quiet_;
  std::mutex m_;
};

}  // namespace sbs
