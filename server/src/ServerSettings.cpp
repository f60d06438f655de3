/*
 * Fills a settings object from TOML text and checks it. Load reads the file and hands its text to
 * LoadText, which parses it, copies each present key over the value the object already holds,
 * rejects keys nobody asked for, and then checks ranges. Problems are gathered in the caller's
 * error list rather than stopping at the first, except that an unreadable file or a syntax error
 * ends the load at once. After a false return the object may be partly changed, so it should not
 * be used.
 */
#include "ServerSettings.h"

#include "TrustedProxies.h"

#include <toml++/toml.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace sbs {

namespace {

// Upper-case digits fail, since Secrets::Sha256Hex writes lower case and SameHash compares byte by
// byte.
bool IsHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Copies the value at the dotted `path` into `into`, with the accepted TOML type chosen at compile
// time from T. An absent key is no error and leaves `into` alone, which is how defaults survive; a
// key of the wrong type adds an error and leaves it alone too.
template <class T>
void Read(const toml::table& root, const char* path, T& into, std::vector<std::string>& errors,
          const std::string& name) {
  auto n = root.at_path(path);
  if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    if (!n) return;
    auto* list = n.as_array();
    std::vector<std::string> out;
    for (size_t i = 0; list && i < list->size(); ++i) {
      auto v = (*list)[i].value<std::string>();
      if (!v || !(*list)[i].is_string()) {
        // A null `list` marks failure, both here and when the value is no array. The old list is
        // replaced only if every element is a text: ["a", 3] gives an error and changes nothing.
        list = nullptr;
        break;
      }
      out.push_back(*v);
    }
    if (list)
      into = std::move(out);
    else
      errors.push_back(name + ": key \"" + path + "\" must be a list of texts");
    return;
  } else {
    if (!n) return;
    if constexpr (std::is_same_v<T, std::string>) {
      if (auto v = n.value<std::string>(); v && n.is_string()) {
        into = *v;
        return;
      }
      errors.push_back(name + ": key \"" + path + "\" must be a text");
    } else if constexpr (std::is_same_v<T, double>) {
      // is_number accepts whole numbers as well, so both 5 and 5.0 will do for a double.
      if (auto v = n.value<double>(); v && n.is_number()) {
        into = *v;
        return;
      }
      errors.push_back(name + ": key \"" + path + "\" must be a number");
    } else {
      // is_integer looks at the type written in the file, so 2.0 is an error here although its
      // value is whole.
      if (auto v = n.value<int64_t>(); v && n.is_integer()) {
        into = static_cast<T>(*v);
        return;
      }
      errors.push_back(name + ": key \"" + path + "\" must be a whole number");
    }
  }
}

// Every key of the file that is not in `known` (sections' keys as "section.key"), so that a
// misspelt key or section is an error rather than a default silently kept.
void Unknown(const toml::table& root, const std::set<std::string>& known,
             const std::set<std::string>& appKeys, std::vector<std::string>& errors,
             const std::string& name) {
  auto unknown = [&](const std::string& key) {
    errors.push_back(name + ": unknown key \"" + key + "\"");
  };
  for (auto& [k, v] : root) {
    std::string section(k.str());
    if (section == "apps" && v.is_array_of_tables()) {
      for (auto& entry : *v.as_array())
        for (auto& [ak, av] : *entry.as_table())
          if (!appKeys.count(std::string(ak.str()))) unknown("apps." + std::string(ak.str()));
    } else if (auto* t = v.as_table(); t && !known.count(section)) {
      // An empty section has no keys to report, so its name is checked by itself. The set is
      // sorted, so lower_bound finds the first known key at or after "section."; if that key lacks
      // the prefix, the section is unknown. For an empty [limts] it finds "server.backlog", and
      // "limts" is reported.
      auto inSection = known.lower_bound(section + ".");
      if (t->empty() && (inSection == known.end() || inSection->rfind(section + ".", 0) != 0))
        unknown(section);
      for (auto& [sk, sv] : *t)
        if (!known.count(section + "." + std::string(sk.str())))
          unknown(section + "." + std::string(sk.str()));
    } else if (!known.count(section)) {
      unknown(section);
    }
  }
}

// Stream formatting keeps the limits short in messages: 0.1 and 3600, where std::to_string would
// give 0.100000 and 3600.000000.
std::string Number(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

}  // namespace

int ServerSettings::IoThreads() const {
  if (threads > 0) return threads;
  // hardware_concurrency may return 0 when the count is not known; the clamp turns that into 1 and
  // holds large machines to 16. A positive setting is used as it stands.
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
  // Errors already in the list from earlier work don't count against this call; the result
  // compares with this size.
  size_t before = errors.size();
  std::set<std::string> known;
  // Reading a key also records it as known, so a new setting needs just one `read` line to be
  // accepted by Unknown below.
  auto read = [&](const char* path, auto& into) {
    known.insert(path);
    Read(root, path, into, errors, name);
  };
  read("server.host", s.host);
  read("server.port", s.port);
  read("server.threads", s.threads);
  read("server.workers", s.workers);
  read("server.backlog", s.backlog);
  read("server.max_connections_per_address", s.maxConnectionsPerAddress);
  read("server.header_timeout_seconds", s.headerTimeoutSeconds);
  read("server.body_min_bytes_per_second", s.bodyMinBytesPerSecond);
  read("server.idle_timeout_seconds", s.idleTimeoutSeconds);
  read("server.write_timeout_seconds", s.writeTimeoutSeconds);
  read("server.stop_seconds", s.stopSeconds);
  read("server.max_header_count", s.maxHeaderCount);
  read("server.max_header_bytes", s.maxHeaderBytes);
  read("server.max_body_bytes", s.maxBodyBytes);
  read("server.trusted_proxies", s.trustedProxies);
  read("storage.mode", s.storage);
  read("storage.sqlite_path", s.sqlitePath);
  read("storage.sqlite_readers", s.sqliteReaders);
  read("storage.postgres", s.postgres);
  read("storage.redis_host", s.redisHost);
  read("storage.redis_port", s.redisPort);
  read("storage.connections", s.storeConnections);
  read("storage.redis_connections", s.redisConnections);
  read("day.utc_offset_minutes", s.utcOffsetMinutes);
  read("day.time_zone", s.timeZone);
  read("day.retention_days", s.boardRetentionDays);
  read("sessions.lifetime_seconds", s.sessionSeconds);
  read("limits.score_posts_per_second", s.scorePostsPerSecond);
  read("limits.score_burst", s.scoreBurst);
  read("limits.max_score", s.maxScore);
  read("limits.objects_per_player", s.objectsPerPlayer);
  read("limits.object_bytes", s.objectBytes);
  read("limits.keys_per_object", s.keysPerObject);
  read("limits.logins_per_minute", s.loginsPerMinute);
  read("limits.new_users_per_minute", s.newUsersPerMinute);
  read("tls.cert_file", s.tlsCertFile);
  read("tls.key_file", s.tlsKeyFile);
  read("web.root", s.webRoot);

  if (auto* apps = root["apps"].as_array()) {
    // An apps array in the text replaces the whole list; without one, the entries already in `s`
    // stay.
    s.apps.clear();
    for (auto& a : *apps) {
      auto* t = a.as_table();
      auto id = t ? (*t)["client_id"].value<std::string>() : std::nullopt;
      auto hash = t ? (*t)["token_sha256"].value<std::string>() : std::nullopt;
      if (!id || id->empty() || !hash || !IsHex64(*hash)) {
        errors.push_back(name +
                         ": every [[apps]] entry needs client_id and token_sha256 "
                         "(64 lower-case hex digits)");
        // A bad entry is left out, but the loop goes on so that the others are checked in the same
        // run.
        continue;
      }
      AppEntry app{*id, *hash};
      if (auto keys = (*t)["public_keys"]) {
        // Read looks keys up by path from a table, so the entry's list is wrapped in a table of
        // its own. The name passed along carries the client id, so an error tells which app it
        // belongs to.
        toml::table one;
        one.insert("public_keys", *keys.node());
        Read(one, "public_keys", app.publicKeys, errors, name + ": [[apps]] " + *id);
        for (auto& k : app.publicKeys)
          if (k.empty() || k.size() > 64)
            errors.push_back(name + ": [[apps]] " + *id + ": public_keys holds a bad key name");
      }
      s.apps.push_back(std::move(app));
    }
  }
  // Has to follow all the `read` calls: `known` is filled by them, and a key read later would be
  // reported as unknown.
  Unknown(root, known, {"client_id", "token_sha256", "public_keys"}, errors, name);

  // From here on the checks see the final values, whether they came from the text or were in `s`
  // before.
  if (s.port < 0 || s.port > 65535) errors.push_back(name + ": server.port must be 0..65535");
  if (s.threads < 0 || s.threads > 256) errors.push_back(name + ": server.threads must be 0..256");
  if (s.workers < 1 || s.workers > 1024)
    errors.push_back(name + ": server.workers must be 1..1024");
  if (s.backlog < 1024 || s.backlog > 65535)
    errors.push_back(name + ": server.backlog must be 1024..65535");
  if (s.maxConnectionsPerAddress < 1)
    errors.push_back(name + ": server.max_connections_per_address must be >= 1");
  auto seconds = [&](double v, double lo, double hi, const char* key) {
    // Written as a negated range so that NaN, which TOML can express as nan, fails too; `v < lo ||
    // v > hi` would let it through. The other checks on doubles below use the same form.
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
  {
    // The list is parsed here just to find bad entries; `proxies` is dropped at the end of the
    // block and `s` keeps the texts.
    TrustedProxies proxies;
    std::string why;
    for (auto& p : s.trustedProxies)
      if (!proxies.Add(p, why)) errors.push_back(name + ": server.trusted_proxies: " + why);
  }
  if (s.storage != "sqlite" && s.storage != "cluster")
    errors.push_back(name + ": storage.mode must be \"sqlite\" or \"cluster\"");
  if (s.storeConnections < 1 || s.storeConnections > 256)
    errors.push_back(name + ": storage.connections must be 1..256");
  if (s.sqliteReaders < 1 || s.sqliteReaders > 64)
    errors.push_back(name + ": storage.sqlite_readers must be 1..64");
  if (s.redisConnections < 1 || s.redisConnections > 64)
    errors.push_back(name + ": storage.redis_connections must be 1..64");
  if (s.utcOffsetMinutes < -14 * 60 || s.utcOffsetMinutes > 14 * 60)
    errors.push_back(name + ": day.utc_offset_minutes must be within -840..840");
  if (s.boardRetentionDays < 1) errors.push_back(name + ": day.retention_days must be >= 1");
  if (s.sessionSeconds < 60) errors.push_back(name + ": sessions.lifetime_seconds must be >= 60");
  if (!(s.scorePostsPerSecond > 0) || !(s.scoreBurst >= 1))
    errors.push_back(name + ": limits must be positive (burst >= 1)");
  // The upper bound is 2^53, up to which a double holds every whole number exactly.
  if (!(s.maxScore >= 0 && s.maxScore <= 9007199254740992.0))
    errors.push_back(name + ": limits.max_score must be within 0..9007199254740992");
  if (s.objectsPerPlayer < 1 || s.objectBytes < 1024 || s.keysPerObject < 1)
    errors.push_back(name +
                     ": limits.objects_per_player and keys_per_object must be >= 1, "
                     "object_bytes >= 1024");
  if (!(s.loginsPerMinute >= 1) || !(s.newUsersPerMinute >= 1))
    errors.push_back(name + ": limits.logins_per_minute and new_users_per_minute must be >= 1");
  if (!s.timeZone.empty()) {
    std::string why;
    // The loaded zone is kept in `s` beside its name; with an empty name nothing is loaded and
    // `s.zone` stays as it was.
    s.zone = TimeZone::Load(s.timeZone, why);
    if (!s.zone) errors.push_back(name + ": day.time_zone: " + why);
  }
  // The two differ in emptiness exactly when one is set without the other; both empty or both set
  // passes.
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
  // For an empty file this sets buf's fail bit, but str() still gives an empty text, which parses
  // as a table without keys.
  buf << in.rdbuf();
  return LoadText(buf.str(), path, out, errors);
}

}  // namespace sbs
