#include "services/SettingsFile.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>
#include <variant>

#include "services/ServerUrl.h"

namespace services {

using namespace eng;  // the platform types these services implement

namespace {

// Where a key's value lives in the settings.
template <class T>
using Slot = std::function<T&(ProgramSettings&)>;

// One of the game's settings.
template <class T>
Slot<T> Game(T Settings::*m) {
  return [m](ProgramSettings& s) -> T& { return s.*m; };
}
template <class T>
Slot<T> Game(CloudCredentials Settings::*set, T CloudCredentials::*m) {
  return [set, m](ProgramSettings& s) -> T& { return (s.*set).*m; };
}
// One of the local stand-ins' knobs.
template <class K, class T>
Slot<T> Knob(K ProgramSettings::*group, T K::*m) {
  return [group, m](ProgramSettings& s) -> T& { return (s.*group).*m; };
}

// What a settings key must hold, and a check of its value (an empty text: acceptable); a check
// may also normalise the value it takes.
struct StringField {
  Slot<std::string> slot;
  std::function<std::string(std::string&)> check;
};
struct BoolField {
  Slot<bool> slot;
};
struct FloatField {
  Slot<float> slot;
  double lo, hi;
};
struct DoubleField {
  Slot<double> slot;
  double lo, hi;
};
struct SeedField {
  Slot<uint64_t> slot;
};
using Field = std::variant<StringField, BoolField, FloatField, DoubleField, SeedField>;

std::function<std::string(std::string&)> Digits(size_t count) {
  return [count](std::string& v) -> std::string {
    bool ok = v.size() == count;
    for (char c : v) ok = ok && c >= '0' && c <= '9';
    return ok ? "" : "must be a text of " + std::to_string(count) + " digits";
  };
}

std::string HttpsUrl(std::string& v) {
  return v.rfind("https://", 0) == 0 ? "" : "must be an https:// address";
}

// "http" only where the server's client is built into the program: otherwise the player would
// quietly play on the local store.
std::string Backend(std::string& v) {
#ifdef SB_HAVE_HTTP_CLOUD
  return v == "local" || v == "http" ? "" : "must be \"local\" or \"http\"";
#else
  if (v == "http")
    return "is \"http\", but this program is built without the http cloud client (it needs "
           "cpp-httplib and OpenSSL, and SB_HTTP_CLOUD on); use \"local\"";
  return v == "local" ? "" : "must be \"local\" (this program is built without \"http\")";
#endif
}

std::string LogLevelName(std::string& v) {
  return v == "debug" || v == "info" || v == "warn" || v == "error"
             ? ""
             : "must be \"debug\", \"info\", \"warn\" or \"error\"";
}

// Every key of the file, by its dotted path: first the game's settings, then the knobs of the
// local stand-in services (simulated ads, local account, fault injection).
const std::vector<std::pair<std::string, Field>>& Fields() {
  using C = CloudCredentials;
  using S = Settings;
  using P = ProgramSettings;
  static const std::vector<std::pair<std::string, Field>> fields = {
      // the game's settings
      {"credentials.test.client_id", StringField{Game(&S::testCredentials, &C::clientId), {}}},
      {"credentials.test.client_token",
       StringField{Game(&S::testCredentials, &C::clientToken), {}}},
      {"credentials.test.server_url",
       StringField{Game(&S::testCredentials, &C::serverUrl), NormalizeServerUrl}},
      {"credentials.release.client_id",
       StringField{Game(&S::releaseCredentials, &C::clientId), {}}},
      {"credentials.release.client_token",
       StringField{Game(&S::releaseCredentials, &C::clientToken), {}}},
      {"credentials.release.server_url",
       StringField{Game(&S::releaseCredentials, &C::serverUrl), NormalizeServerUrl}},
      {"cloud.backend", StringField{Game(&S::cloudBackend), Backend}},
      {"platform.region", StringField{Game(&S::region), {}}},
      {"platform.analytics", BoolField{Game(&S::analyticsEnabled)}},
      {"platform.analytics_channel", StringField{Game(&S::analyticsChannel), {}}},
      {"platform.analytics_version", StringField{Game(&S::analyticsVersion), {}}},
      {"ads.app_id", StringField{Game(&S::adAppId), Digits(10)}},
      {"ads.banner_id", StringField{Game(&S::bannerPlacementId), Digits(6)}},
      {"ads.interstitial_id", StringField{Game(&S::interstitialPlacementId), Digits(6)}},
      {"ads.reward_video_id", StringField{Game(&S::rewardVideoPlacementId), Digits(6)}},
      {"ads.action_set_id", StringField{Game(&S::attributionActionSetId), {}}},
      {"ads.secret_key", StringField{Game(&S::attributionSecretKey), {}}},
      {"ads.test_mode", BoolField{Game(&S::adsTestMode)}},
      {"login.test_mode", BoolField{Game(&S::loginTestMode)}},
      {"privacy.contract_url", StringField{Game(&S::privacyContractUrl), HttpsUrl}},
      {"audio.mute", BoolField{Game(&S::muted)}},
      {"effects.enabled", BoolField{Game(&S::effectsEnabled)}},
      {"audio.sound", BoolField{Game(&S::soundOn)}},
      {"audio.music", BoolField{Game(&S::musicOn)}},
      {"audio.volume", FloatField{Game(&S::volume), 0, 1}},
      {"device.vibrate", BoolField{Game(&S::vibrate)}},
      {"data.dir", StringField{Game(&S::dataDir), {}}},
      {"window.font", StringField{Game(&S::font), {}}},
      {"log.level", StringField{Game(&S::logLevel), LogLevelName}},
      // the simulated ad network
      {"ads.latency",
       FloatField{Knob(&P::simulatedAds, &SimulatedAdsKnobs::latencySeconds), 0, 600}},
      {"ads.fill_rate", FloatField{Knob(&P::simulatedAds, &SimulatedAdsKnobs::fillRate), 0, 1}},
      {"ads.video_seconds",
       FloatField{Knob(&P::simulatedAds, &SimulatedAdsKnobs::rewardVideoSeconds), 0, 600}},
      {"ads.seed", SeedField{Knob(&P::simulatedAds, &SimulatedAdsKnobs::seed)}},
      // the local account
      {"login.display_name",
       StringField{Knob(&P::localAccount, &LocalAccountKnobs::displayName), {}}},
      {"notice.text", StringField{Knob(&P::localAccount, &LocalAccountKnobs::noticeText), {}}},
      {"feed.text", StringField{Knob(&P::localAccount, &LocalAccountKnobs::feedText), {}}},
      // fault injection
      {"faults.enabled", BoolField{Knob(&P::faults, &FaultKnobs::enabled)}},
      {"faults.fail_chance", DoubleField{Knob(&P::faults, &FaultKnobs::failChance), 0, 1}},
      {"faults.delay_seconds", DoubleField{Knob(&P::faults, &FaultKnobs::delaySeconds), 0, 600}},
      {"faults.silent_chance", DoubleField{Knob(&P::faults, &FaultKnobs::silentChance), 0, 1}},
      {"faults.seed", SeedField{Knob(&P::faults, &FaultKnobs::seed)}},
  };
  return fields;
}

std::string Where(const std::string& name, const toml::node& n) {
  std::ostringstream o;
  o << name << ":" << n.source().begin.line;
  return o.str();
}

// Applies one value; returns an error text, or "" when it was taken. Secrets are never echoed.
std::string ApplyField(const Field& f, const toml::node& n, ProgramSettings& s) {
  return std::visit(
      [&](const auto& field) -> std::string {
        using F = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<F, StringField>) {
          auto v = n.value<std::string>();
          if (!n.is_string() || !v) return "must be a text";
          if (field.check) {
            std::string why = field.check(*v);
            if (!why.empty()) return why;
          }
          field.slot(s) = *v;
        } else if constexpr (std::is_same_v<F, BoolField>) {
          if (!n.is_boolean()) return "must be true or false";
          field.slot(s) = *n.value<bool>();
        } else if constexpr (std::is_same_v<F, FloatField> || std::is_same_v<F, DoubleField>) {
          if (!n.is_number()) return "must be a number";
          double v = *n.value<double>();
          if (!(v >= field.lo && v <= field.hi))
            return "must be between " + std::to_string(field.lo) + " and " +
                   std::to_string(field.hi);
          auto& slot = field.slot(s);
          slot = static_cast<std::remove_reference_t<decltype(slot)>>(v);
        } else if constexpr (std::is_same_v<F, SeedField>) {
          if (!n.is_integer() || *n.value<int64_t>() < 0) return "must be a whole number >= 0";
          field.slot(s) = static_cast<uint64_t>(*n.value<int64_t>());
        }
        return "";
      },
      f);
}

// Reports keys the program does not know (a typo would otherwise be silently ignored).
void ReportUnknown(const toml::table& t, const std::string& prefix, const std::string& name,
                   std::vector<std::string>& errors) {
  for (auto& [k, v] : t) {
    std::string path = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
    if (auto* sub = v.as_table()) {
      ReportUnknown(*sub, path, name, errors);
      continue;
    }
    bool known = false;
    for (auto& [fp, f] : Fields()) known = known || fp == path;
    if (!known) errors.push_back(Where(name, v) + ": unknown key \"" + path + "\" ignored");
  }
}

// Past these a file is refused before it is parsed: the parser recurses once per level of
// tables, dotted keys, arrays and inline tables, so a small file could exhaust the stack.
constexpr size_t kMaxBytes = size_t{1} << 20;
constexpr int kMaxDepth = 16;

// The end of the string that opens at t[i] (the index of its last character), counting the
// lines it spans. A single-line string stops before the end of its line, closed or not.
size_t SkipString(const std::string& t, size_t i, size_t& line) {
  const char q = t[i];
  const bool basic = q == '"';
  const bool multi = t.compare(i, 3, std::string(3, q)) == 0;
  size_t j = i + (multi ? 3 : 1);
  for (; j < t.size(); ++j) {
    char c = t[j];
    if (c == '\n') {
      if (!multi) return j - 1;
      ++line;
    } else if (basic && c == '\\' && j + 1 < t.size() && (multi || t[j + 1] != '\n')) {
      if (t[++j] == '\n') ++line;  // a line-ending backslash, in a multi-line text only
    } else if (c == q) {
      if (!multi) return j;
      size_t run = 0;
      while (j + run < t.size() && t[j + run] == q) ++run;
      if (run >= 3) return j + std::min<size_t>(run, 5) - 1;  // up to two quotes end the text
      j += run - 1;
    }
  }
  return t.size() - 1;
}

// The line of the first place in TOML text nested deeper than `limit` levels (a table header's
// parts, a key's dotted parts under its table, arrays and inline tables), or 0 when there is
// none. Strings and comments are skipped; the count may err high, never low, on valid text.
size_t LineDeeperThan(const std::string& t, int limit) {
  size_t line = 1;
  int table = 0;                           // levels of the current [table]
  std::vector<std::pair<char, int>> open;  // '[': level of its elements; '{': its own level
  bool key = true, header = false, lineStart = true;
  int parts = 1;    // dotted parts of the key (or header) so far
  int aot = 0;      // 1 inside an [[array of tables]] header
  int valueAt = 0;  // the level of the value after the last '='
  auto base = [&] { return open.empty() ? table : open.back().second; };
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\n') {
      ++line;
      if (open.empty()) {
        key = lineStart = true;
        header = false;
        parts = 1;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (c == '#') {
      while (i + 1 < t.size() && t[i + 1] != '\n') ++i;
      continue;
    }
    const bool atStart = lineStart;
    lineStart = false;
    if (c == '"' || c == '\'') {
      i = SkipString(t, i, line);
      continue;
    }
    if (key) {
      if (atStart && open.empty() && c == '[') {
        header = true;
        aot = i + 1 < t.size() && t[i + 1] == '[' ? 1 : 0;
        i += aot;
        if (1 + aot > limit) return line;
      } else if (c == '.') {
        if (++parts + (header ? aot : base()) > limit) return line;
      } else if (header && c == ']') {
        table = parts + aot;
        key = header = false;  // only a comment may follow
        i += aot;
      } else if (!header && c == '=') {
        valueAt = base() + parts;
        key = false;
      } else if (c == '}' && !open.empty() && open.back().first == '{') {
        open.pop_back();  // an empty inline table, or one closed after a comma
        key = false;
      }
      continue;
    }
    if (c == '[' || c == '{') {
      const int at = !open.empty() && open.back().first == '[' ? open.back().second : valueAt;
      open.push_back({c, c == '[' ? at + 1 : at});
      if (open.back().second + (c == '{' ? 1 : 0) > limit) return line;
      if (c == '{') {
        key = true;
        parts = 1;
      }
    } else if ((c == ']' || c == '}') && !open.empty()) {
      open.pop_back();
    } else if (c == ',' && !open.empty() && open.back().first == '{') {
      key = true;
      parts = 1;
    }
  }
  return 0;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

void SettingsFile::ApplyText(const std::string& text, const std::string& name, ProgramSettings& s,
                             std::vector<std::string>& errors, std::vector<std::string>& warnings) {
  if (text.size() > kMaxBytes) {
    errors.push_back(name + ": the file is larger than 1 MB (" + std::to_string(kMaxBytes) +
                     " bytes)");
    return;
  }
  if (size_t line = LineDeeperThan(text, kMaxDepth)) {
    errors.push_back(name + ":" + std::to_string(line) + ": the file is nested deeper than " +
                     std::to_string(kMaxDepth) + " levels (tables, dotted keys, arrays)");
    return;
  }
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    std::ostringstream o;
    o << name << ":" << e.source().begin.line << ": the file does not parse (" << e.description()
      << ")";
    errors.push_back(o.str());
    return;
  }
  // All or nothing: the values land in a copy, taken only when every one of them was good.
  ProgramSettings next = s;
  const size_t before = errors.size();
  for (auto& [path, field] : Fields()) {
    toml::node_view<toml::node> n = root.at_path(path);
    if (!n) continue;
    std::string why = ApplyField(field, *n.node(), next);
    if (!why.empty()) errors.push_back(Where(name, *n.node()) + ": key \"" + path + "\" " + why);
  }
  if (errors.size() != before) return;
  s = next;
  ReportUnknown(root, "", name, warnings);
}

void SettingsFile::Apply(const std::string& path, ProgramSettings& s,
                         std::vector<std::string>& errors, std::vector<std::string>& warnings,
                         bool required) {
  std::error_code ec;
  if (!required && !std::filesystem::exists(path, ec) && !ec) return;
  if (std::filesystem::is_directory(path, ec)) {  // a folder opens, then reads nothing
    errors.push_back(path + ": cannot be read (it is a folder)");
    return;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back(path + ": cannot be read (" +
                     (errno ? std::generic_category().message(errno) : "cannot open") + ")");
    return;
  }
  // One byte past the limit is enough to refuse the file (and a endless one is never read).
  std::string text(kMaxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) {
    errors.push_back(path + ": cannot be read (a read error)");
    return;
  }
  text.resize(static_cast<size_t>(in.gcount()));
  ApplyText(text, path, s, errors, warnings);
}

std::string SettingsFile::UserFilePath() {
  std::string base = Env("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = Env("HOME");
    if (home.empty()) return "";
    base = home + "/.config";
  }
  return base + "/soulblast/settings.toml";
}

std::string SettingsFile::DefaultDataDir() {
  std::string base = Env("XDG_DATA_HOME");
  if (base.empty()) {
    std::string home = Env("HOME");
    base = home.empty() ? std::filesystem::temp_directory_path().string() : home + "/.local/share";
  }
  return base + "/soulblast";
}

SettingsLoad SettingsFile::Load(const std::string& explicitPath) {
  SettingsLoad out;
  std::string user = UserFilePath();
  std::error_code ec;
  if (!user.empty() && (std::filesystem::exists(user, ec) || ec)) {
    out.files.push_back(user);
    Apply(user, out.settings, out.errors, out.warnings, false);
  }
  if (!explicitPath.empty()) {
    out.files.push_back(explicitPath);
    Apply(explicitPath, out.settings, out.errors, out.warnings, true);
  }
  if (out.settings.dataDir.empty()) out.settings.dataDir = DefaultDataDir();
  return out;
}

}  // namespace services
