#include "ServerSettings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace sbs {

namespace {

bool IsHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

template <class T>
void Read(const toml::table& root, const char* path, T& into, std::vector<std::string>& errors,
          const std::string& name) {
  auto n = root.at_path(path);
  if (!n) return;
  if constexpr (std::is_same_v<T, std::string>) {
    if (auto v = n.value<std::string>(); v && n.is_string()) {
      into = *v;
      return;
    }
    errors.push_back(name + ": key \"" + path + "\" must be a text");
  } else if constexpr (std::is_same_v<T, double>) {
    if (auto v = n.value<double>(); v && n.is_number()) {
      into = *v;
      return;
    }
    errors.push_back(name + ": key \"" + path + "\" must be a number");
  } else {
    if (auto v = n.value<int64_t>(); v && n.is_integer()) {
      into = static_cast<T>(*v);
      return;
    }
    errors.push_back(name + ": key \"" + path + "\" must be a whole number");
  }
}

std::string Number(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

}  // namespace

int ServerSettings::IoThreads() const {
  if (threads > 0) return threads;
  unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 16u));
}

bool ServerSettings::LoadText(const std::string& text, const std::string& name, ServerSettings& s,
                              std::vector<std::string>& errors) {
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    std::ostringstream o;
    o << name << ":" << e.source().begin.line << ": does not parse (" << e.description() << ")";
    errors.push_back(o.str());
    return false;
  }
  size_t before = errors.size();
  Read(root, "server.host", s.host, errors, name);
  Read(root, "server.port", s.port, errors, name);
  Read(root, "server.threads", s.threads, errors, name);
  Read(root, "server.workers", s.workers, errors, name);
  Read(root, "server.backlog", s.backlog, errors, name);
  Read(root, "server.max_connections_per_address", s.maxConnectionsPerAddress, errors, name);
  Read(root, "server.header_timeout_seconds", s.headerTimeoutSeconds, errors, name);
  Read(root, "server.body_min_bytes_per_second", s.bodyMinBytesPerSecond, errors, name);
  Read(root, "server.idle_timeout_seconds", s.idleTimeoutSeconds, errors, name);
  Read(root, "server.write_timeout_seconds", s.writeTimeoutSeconds, errors, name);
  Read(root, "server.stop_seconds", s.stopSeconds, errors, name);
  Read(root, "server.max_header_count", s.maxHeaderCount, errors, name);
  Read(root, "server.max_header_bytes", s.maxHeaderBytes, errors, name);
  Read(root, "server.max_body_bytes", s.maxBodyBytes, errors, name);
  Read(root, "storage.mode", s.storage, errors, name);
  Read(root, "storage.sqlite_path", s.sqlitePath, errors, name);
  Read(root, "storage.postgres", s.postgres, errors, name);
  Read(root, "storage.redis_host", s.redisHost, errors, name);
  Read(root, "storage.redis_port", s.redisPort, errors, name);
  Read(root, "storage.connections", s.storeConnections, errors, name);
  Read(root, "storage.redis_connections", s.redisConnections, errors, name);
  Read(root, "day.utc_offset_minutes", s.utcOffsetMinutes, errors, name);
  Read(root, "day.time_zone", s.timeZone, errors, name);
  Read(root, "day.retention_days", s.boardRetentionDays, errors, name);
  Read(root, "sessions.lifetime_seconds", s.sessionSeconds, errors, name);
  Read(root, "limits.score_posts_per_second", s.scorePostsPerSecond, errors, name);
  Read(root, "limits.score_burst", s.scoreBurst, errors, name);
  Read(root, "tls.cert_file", s.tlsCertFile, errors, name);
  Read(root, "tls.key_file", s.tlsKeyFile, errors, name);

  if (auto* apps = root["apps"].as_array()) {
    s.apps.clear();
    for (auto& a : *apps) {
      auto* t = a.as_table();
      auto id = t ? (*t)["client_id"].value<std::string>() : std::nullopt;
      auto hash = t ? (*t)["token_sha256"].value<std::string>() : std::nullopt;
      if (!id || id->empty() || !hash || !IsHex64(*hash)) {
        errors.push_back(name +
                         ": every [[apps]] entry needs client_id and token_sha256 "
                         "(64 lower-case hex digits)");
        continue;
      }
      s.apps.push_back({*id, *hash});
    }
  }

  if (s.port < 0 || s.port > 65535) errors.push_back(name + ": server.port must be 0..65535");
  if (s.threads < 0 || s.threads > 256) errors.push_back(name + ": server.threads must be 0..256");
  if (s.workers < 1 || s.workers > 1024)
    errors.push_back(name + ": server.workers must be 1..1024");
  if (s.backlog < 1024 || s.backlog > 65535)
    errors.push_back(name + ": server.backlog must be 1024..65535");
  if (s.maxConnectionsPerAddress < 1)
    errors.push_back(name + ": server.max_connections_per_address must be >= 1");
  auto seconds = [&](double v, double lo, double hi, const char* key) {
    if (!(v >= lo && v <= hi))
      errors.push_back(name + ": server." + key + " must be within " + Number(lo) + ".." +
                       Number(hi));
  };
  seconds(s.headerTimeoutSeconds, 0.1, 60, "header_timeout_seconds");
  seconds(s.idleTimeoutSeconds, 0.1, 3600, "idle_timeout_seconds");
  seconds(s.writeTimeoutSeconds, 0.1, 600, "write_timeout_seconds");
  seconds(s.stopSeconds, 0, 4.5, "stop_seconds");
  if (!(s.bodyMinBytesPerSecond >= 1))
    errors.push_back(name + ": server.body_min_bytes_per_second must be >= 1");
  if (s.maxHeaderCount < 8 || s.maxHeaderCount > 10000)
    errors.push_back(name + ": server.max_header_count must be 8..10000");
  if (s.maxHeaderBytes < 1024 || s.maxHeaderBytes > 1024 * 1024)
    errors.push_back(name + ": server.max_header_bytes must be 1024..1048576");
  if (s.maxBodyBytes < 1024 || s.maxBodyBytes > int64_t{1} << 30)
    errors.push_back(name + ": server.max_body_bytes must be 1024..1073741824");
  if (s.storage != "sqlite" && s.storage != "cluster")
    errors.push_back(name + ": storage.mode must be \"sqlite\" or \"cluster\"");
  if (s.storeConnections < 1 || s.storeConnections > 256)
    errors.push_back(name + ": storage.connections must be 1..256");
  if (s.redisConnections < 1 || s.redisConnections > 64)
    errors.push_back(name + ": storage.redis_connections must be 1..64");
  if (s.utcOffsetMinutes < -14 * 60 || s.utcOffsetMinutes > 14 * 60)
    errors.push_back(name + ": day.utc_offset_minutes must be within -840..840");
  if (s.boardRetentionDays < 1) errors.push_back(name + ": day.retention_days must be >= 1");
  if (s.sessionSeconds < 60) errors.push_back(name + ": sessions.lifetime_seconds must be >= 60");
  if (!(s.scorePostsPerSecond > 0) || !(s.scoreBurst >= 1))
    errors.push_back(name + ": limits must be positive (burst >= 1)");
  if (!s.timeZone.empty()) {
    std::string why;
    s.zone = TimeZone::Load(s.timeZone, why);
    if (!s.zone) errors.push_back(name + ": day.time_zone: " + why);
  }
  if (s.tlsCertFile.empty() != s.tlsKeyFile.empty())
    errors.push_back(name + ": tls.cert_file and tls.key_file must be set together");
  return errors.size() == before;
}

bool ServerSettings::Load(const std::string& path, ServerSettings& out,
                          std::vector<std::string>& errors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back(path + ": cannot be read");
    return false;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  return LoadText(buf.str(), path, out, errors);
}

}  // namespace sbs
