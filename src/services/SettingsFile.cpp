#include "services/SettingsFile.h"

#include <toml++/toml.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <variant>

namespace eng {

namespace {

// What a settings key must hold, and a check of its value (an empty text: acceptable).
struct StringField {
  std::string Settings::*text;
  std::function<std::string(const std::string&)> check;
};
struct CredentialField {
  CloudCredentials Settings::*set;
  std::string CloudCredentials::*text;
};
struct BoolField {
  bool Settings::*flag;
};
struct FloatField {
  float Settings::*number;
  double lo, hi;
};
struct DoubleField {
  double Settings::*number;
  double lo, hi;
};
struct SeedField {
  uint64_t Settings::*number;
};
using Field =
    std::variant<StringField, CredentialField, BoolField, FloatField, DoubleField, SeedField>;

std::function<std::string(const std::string&)> Digits(size_t count) {
  return [count](const std::string& v) -> std::string {
    bool ok = v.size() == count;
    for (char c : v) ok = ok && c >= '0' && c <= '9';
    return ok ? "" : "must be a text of " + std::to_string(count) + " digits";
  };
}

std::string HttpsUrl(const std::string& v) {
  return v.rfind("https://", 0) == 0 ? "" : "must be an https:// address";
}

// A server address: https://, or http:// to this machine only (a local server).
std::string ServerUrl(const std::string& v) {
  if (v.rfind("https://", 0) == 0) return "";
  for (const char* local : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    std::string p = local;
    if (v.rfind(p, 0) == 0 && (v.size() == p.size() || v[p.size()] == ':' || v[p.size()] == '/'))
      return "";
  }
  return "must be an https:// address (http:// only to 127.0.0.1, localhost or [::1])";
}

std::string Backend(const std::string& v) {
  return v == "local" || v == "http" ? "" : "must be \"local\" or \"http\"";
}

// Every key of the file, by its dotted path.
const std::vector<std::pair<std::string, Field>>& Fields() {
  static const std::vector<std::pair<std::string, Field>> fields = {
      {"credentials.test.client_id",
       CredentialField{&Settings::testCredentials, &CloudCredentials::clientId}},
      {"credentials.test.client_token",
       CredentialField{&Settings::testCredentials, &CloudCredentials::clientToken}},
      {"credentials.test.server_url",
       CredentialField{&Settings::testCredentials, &CloudCredentials::serverUrl}},
      {"credentials.release.client_id",
       CredentialField{&Settings::releaseCredentials, &CloudCredentials::clientId}},
      {"credentials.release.client_token",
       CredentialField{&Settings::releaseCredentials, &CloudCredentials::clientToken}},
      {"credentials.release.server_url",
       CredentialField{&Settings::releaseCredentials, &CloudCredentials::serverUrl}},
      {"cloud.backend", StringField{&Settings::cloudBackend, Backend}},
      {"platform.region", StringField{&Settings::region, {}}},
      {"platform.analytics", BoolField{&Settings::analyticsEnabled}},
      {"platform.analytics_channel", StringField{&Settings::analyticsChannel, {}}},
      {"platform.analytics_version", StringField{&Settings::analyticsVersion, {}}},
      {"ads.app_id", StringField{&Settings::adAppId, Digits(10)}},
      {"ads.banner_id", StringField{&Settings::bannerPlacementId, Digits(6)}},
      {"ads.interstitial_id", StringField{&Settings::interstitialPlacementId, Digits(6)}},
      {"ads.reward_video_id", StringField{&Settings::rewardVideoPlacementId, Digits(6)}},
      {"ads.action_set_id", StringField{&Settings::attributionActionSetId, {}}},
      {"ads.secret_key", StringField{&Settings::attributionSecretKey, {}}},
      {"ads.test_mode", BoolField{&Settings::adsTestMode}},
      {"ads.latency", FloatField{&Settings::adLatencySeconds, 0, 600}},
      {"ads.fill_rate", FloatField{&Settings::adFillRate, 0, 1}},
      {"ads.video_seconds", FloatField{&Settings::rewardVideoSeconds, 0, 600}},
      {"ads.seed", SeedField{&Settings::adSeed}},
      {"login.test_mode", BoolField{&Settings::loginTestMode}},
      {"login.display_name", StringField{&Settings::loginDisplayName, {}}},
      {"privacy.contract_url", StringField{&Settings::privacyContractUrl, HttpsUrl}},
      {"notice.text", StringField{&Settings::noticeText, {}}},
      {"feed.text", StringField{&Settings::feedText, {}}},
      {"faults.enabled", BoolField{&Settings::faultsEnabled}},
      {"faults.fail_chance", DoubleField{&Settings::faultFailChance, 0, 1}},
      {"faults.delay_seconds", DoubleField{&Settings::faultDelaySeconds, 0, 600}},
      {"faults.silent_chance", DoubleField{&Settings::faultSilentChance, 0, 1}},
      {"faults.seed", SeedField{&Settings::faultSeed}},
      {"audio.mute", BoolField{&Settings::muted}},
      {"data.dir", StringField{&Settings::dataDir, {}}},
  };
  return fields;
}

std::string Where(const std::string& name, const toml::node& n) {
  std::ostringstream o;
  o << name << ":" << n.source().begin.line;
  return o.str();
}

// Applies one value; returns an error text, or "" when it was taken. Secrets are never echoed.
std::string ApplyField(const Field& f, const toml::node& n, Settings& s) {
  return std::visit(
      [&](const auto& field) -> std::string {
        using F = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<F, StringField> || std::is_same_v<F, CredentialField>) {
          auto v = n.value<std::string>();
          if (!n.is_string() || !v) return "must be a text";
          if constexpr (std::is_same_v<F, StringField>) {
            if (field.check) {
              std::string why = field.check(*v);
              if (!why.empty()) return why;
            }
            s.*field.text = *v;
          } else {
            if (field.text == &CloudCredentials::serverUrl) {
              std::string why = ServerUrl(*v);
              if (!why.empty()) return why;
            }
            (s.*field.set).*field.text = *v;
          }
        } else if constexpr (std::is_same_v<F, BoolField>) {
          if (!n.is_boolean()) return "must be true or false";
          s.*field.flag = *n.value<bool>();
        } else if constexpr (std::is_same_v<F, FloatField> || std::is_same_v<F, DoubleField>) {
          if (!n.is_number()) return "must be a number";
          double v = *n.value<double>();
          if (!(v >= field.lo && v <= field.hi))
            return "must be between " + std::to_string(field.lo) + " and " +
                   std::to_string(field.hi);
          s.*field.number = static_cast<std::remove_reference_t<decltype(s.*field.number)>>(v);
        } else if constexpr (std::is_same_v<F, SeedField>) {
          if (!n.is_integer() || *n.value<int64_t>() < 0) return "must be a whole number >= 0";
          s.*field.number = static_cast<uint64_t>(*n.value<int64_t>());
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

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

void SettingsFile::ApplyText(const std::string& text, const std::string& name, Settings& s,
                             std::vector<std::string>& errors) {
  toml::table root;
  try {
    root = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    std::ostringstream o;
    o << name << ":" << e.source().begin.line << ": the file does not parse (" << e.description()
      << "); it is ignored and the defaults stay";
    errors.push_back(o.str());
    return;
  }
  for (auto& [path, field] : Fields()) {
    toml::node_view<toml::node> n = root.at_path(path);
    if (!n) continue;
    std::string why = ApplyField(field, *n.node(), s);
    if (!why.empty())
      errors.push_back(Where(name, *n.node()) + ": key \"" + path + "\" " + why +
                       "; the default stays");
  }
  ReportUnknown(root, "", name, errors);
}

void SettingsFile::Apply(const std::string& path, Settings& s, std::vector<std::string>& errors,
                         bool required) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  if (!in || std::filesystem::is_directory(path, ec)) {  // a folder opens, then reads nothing
    if (required) errors.push_back(path + ": cannot be read; the defaults stay");
    return;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  ApplyText(buf.str(), path, s, errors);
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
  if (!user.empty() && std::filesystem::exists(user)) {
    out.files.push_back(user);
    Apply(user, out.settings, out.errors, false);
  }
  if (!explicitPath.empty()) {
    out.files.push_back(explicitPath);
    Apply(explicitPath, out.settings, out.errors, true);
  }
  if (out.settings.dataDir.empty()) out.settings.dataDir = DefaultDataDir();
  return out;
}

}  // namespace eng
