// Settings: TOML files over built-in defaults; broken input is reported and never applied.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "services/SettingsFile.h"
#include "support/TempDir.h"

using Settings = services::ProgramSettings;
using services::SettingsFile;

namespace {

// Both fragments have to sit in the same line, so a position from one message and a key from
// another do not add up to a match. With b left out, find("") succeeds at 0 in any string and a
// alone decides.
bool AnyContains(const std::vector<std::string>& lines, const std::string& a,
                 const std::string& b = "") {
  for (auto& l : lines)
    if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
  return false;
}

// Serves the failure output: each message ends in a newline, and an empty list gives an empty
// string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace

TEST(SettingsTest, AFileOverridesOnlyTheKeysItNames) {
  Settings s;
  std::vector<std::string> errors, warnings;
  // The text leaves out banner_id and the whole [credentials.release] table. Those are the fields
  // compared with a fresh Settings{} below, to show that naming a table does not reset what it
  // omits.
  SettingsFile::ApplyText(R"(
[credentials.test]
client_id = "AbCdEfGhIjKlMnOpQr"
client_token = "0123456789abcdefghijABCDEFGHIJ0123456789"
server_url = "https://abc.cloud.example"
[ads]
app_id = "1234567890"
interstitial_id = "654321"
fill_rate = 0.25
test_mode = true
[login]
test_mode = true
[effects]
enabled = false
)",
                          "mine.toml", s, errors, warnings);
  EXPECT_TRUE(errors.empty()) << Joined(errors);
  EXPECT_EQ(s.testCredentials.clientId, "AbCdEfGhIjKlMnOpQr");
  EXPECT_EQ(s.testCredentials.serverUrl, "https://abc.cloud.example");
  // Credentials(true) picks the test set the text filled in, Credentials(false) the release set it
  // never mentions.
  EXPECT_EQ(s.Credentials(true).clientToken, "0123456789abcdefghijABCDEFGHIJ0123456789");
  EXPECT_EQ(s.Credentials(false).clientId, Settings{}.releaseCredentials.clientId);  // untouched
  EXPECT_EQ(s.adAppId, "1234567890");
  EXPECT_EQ(s.interstitialPlacementId, "654321");
  EXPECT_EQ(s.bannerPlacementId, Settings{}.bannerPlacementId);
  EXPECT_FLOAT_EQ(s.simulatedAds.fillRate, 0.25f);
  EXPECT_TRUE(s.adsTestMode);
  // test_mode occurs in both [ads] and [login]. The table in front of the key decides the field,
  // so both flags are checked.
  EXPECT_TRUE(s.loginTestMode);
  EXPECT_FALSE(s.effectsEnabled);
  EXPECT_TRUE(Settings{}.effectsEnabled);  // on unless a file turns them off
}

TEST(SettingsTest, BadValuesAreReportedWithFileLineAndKeyAndTheDefaultsStay) {
  struct Case {
    std::string text, where, key;
  };
  // Each entry breaks one rule: a wrong type, a number out of range, or text of a form the key
  // does not accept. Lines count from 1 and blank ones count too, so in the first text the header
  // is 1, the gap 2 and fill_rate 3.
  const std::vector<Case> cases = {
      {"[ads]\n\nfill_rate = \"high\"\n", "bad.toml:3", "ads.fill_rate"},
      {"[ads]\nfill_rate = 1.5\n", "bad.toml:2", "ads.fill_rate"},
      {"[ads]\napp_id = \"12345\"\n", "bad.toml:2", "ads.app_id"},
      {"[ads]\nbanner_id = 100001\n", "bad.toml:2", "ads.banner_id"},
      {"[login]\ntest_mode = \"yes\"\n", "bad.toml:2", "login.test_mode"},
      {"[credentials.release]\nserver_url = \"http://plain.example\"\n", "bad.toml:2",
       "credentials.release.server_url"},
      {"[privacy]\ncontract_url = 7\n", "bad.toml:2", "privacy.contract_url"},
      {"[ads]\nseed = -1\n", "bad.toml:2", "ads.seed"},
      {"[log]\nlevel = \"verbose\"\n", "bad.toml:2", "log.level"},
  };
  for (const Case& c : cases) {
    Settings s;
    std::vector<std::string> errors, warnings;
    SettingsFile::ApplyText(c.text, "bad.toml", s, errors, warnings);
    // The key is looked for with its quotation marks, so a longer key that merely contains this
    // name cannot satisfy the check.
    EXPECT_TRUE(AnyContains(errors, c.where, "\"" + c.key + "\"")) << c.text << Joined(errors);
    // The same fields are compared after each case, not just the one the text names, so a bad
    // value that spilled into a neighbouring setting would show up too.
    Settings defaults;
    EXPECT_EQ(s.simulatedAds.fillRate, defaults.simulatedAds.fillRate) << c.text;
    EXPECT_EQ(s.adAppId, defaults.adAppId) << c.text;
    EXPECT_EQ(s.bannerPlacementId, defaults.bannerPlacementId) << c.text;
    EXPECT_EQ(s.loginTestMode, defaults.loginTestMode) << c.text;
    EXPECT_EQ(s.releaseCredentials.serverUrl, defaults.releaseCredentials.serverUrl) << c.text;
    EXPECT_EQ(s.simulatedAds.seed, defaults.simulatedAds.seed) << c.text;
  }
}

TEST(SettingsTest, AnUnknownKeyIsAWarningAndTheRestIsTaken) {
  Settings s;
  std::vector<std::string> errors, warnings;
  // The misspelt key stands before a good one on purpose: latency must still arrive as 2, so an
  // unknown key may not end the reading of its table.
  SettingsFile::ApplyText("[ads]\nfill_rat = 0.5\nlatency = 2\n", "typo.toml", s, errors, warnings);
  EXPECT_TRUE(errors.empty()) << Joined(errors);
  EXPECT_TRUE(AnyContains(warnings, "typo.toml:2", "\"ads.fill_rat\"")) << Joined(warnings);
  EXPECT_FLOAT_EQ(s.simulatedAds.latencySeconds, 2);
}

// https:// anywhere; plain http:// only to this machine (a local server), by address or name.
// The address is the server alone: a trailing slash is dropped, a path or query is refused (the
// client's requests go to the server's own paths).
TEST(SettingsTest, ServerAddressesArePlainHttpOnlyToThisMachine) {
  // An empty second entry marks an address that must be turned down; otherwise the entry is the
  // exact form to be stored.
  const std::string refused;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://abc.cloud.example", "https://abc.cloud.example"},
      {"https://abc.cloud.example/", "https://abc.cloud.example"},
      {"https://abc.cloud.example:8443//", "https://abc.cloud.example:8443"},
      {"http://127.0.0.1", "http://127.0.0.1"},
      {"http://localhost:8080", "http://localhost:8080"},
      {"http://localhost/", "http://localhost"},
      {"http://[::1]:9000", "http://[::1]:9000"},
      {"http://127.0.0.1:8080/api", refused},
      {"https://abc.example/v1/", refused},
      {"https://abc.example?x=1", refused},
      {"https://abc.example#top", refused},
      {"https://user@abc.example", refused},
      {"https://abc.example:", refused},
      {"https://abc.example:65536", refused},
      {"https://abc.example:8a", refused},
      {"https://", refused},
      {"https:///", refused},
      {"http://plain.example", refused},
      {"http://127.0.0.10", refused},
      {"http://127.0.0.1.example", refused},
      {"http://localhost.example:80", refused},
      {"http://localhostx", refused},
      {"http://[::1]x", refused},
      {"HTTPS://abc.example", refused},
      {"ftp://localhost", refused},
      {"", refused},
  };
  for (const auto& [url, kept] : cases) {
    Settings s;
    std::vector<std::string> errors, warnings;
    SettingsFile::ApplyText("[credentials.test]\nserver_url = \"" + url + "\"\n", "url.toml", s,
                            errors, warnings);
    // Errors must appear exactly when the address is refused: an accepted address that also
    // reports something fails here as well.
    EXPECT_EQ(errors.empty(), !kept.empty()) << url << "\n" << Joined(errors);
    // A refused address leaves the built-in default in place. An accepted one is stored without
    // its trailing slashes, even two of them: ":8443//" becomes ":8443".
    EXPECT_EQ(s.testCredentials.serverUrl,
              kept.empty() ? Settings{}.testCredentials.serverUrl : kept)
        << url;
    if (kept.empty()) {
      EXPECT_TRUE(AnyContains(errors, "url.toml:2", "\"credentials.test.server_url\"")) << url;
    }
  }
}

TEST(SettingsTest, AFileThatDoesNotParseIsRefusedWhole) {
  Settings s;
  std::vector<std::string> errors, warnings;
  // The table header on the third line lacks its closing bracket. The fill_rate above it is valid
  // by itself, so the check below holds only if nothing is applied before the whole text has
  // parsed.
  SettingsFile::ApplyText("[ads]\nfill_rate = 0.5\n[login\ntest_mode = true\n", "broken.toml", s,
                          errors, warnings);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(AnyContains(errors, "broken.toml:3", "does not parse")) << Joined(errors);
  EXPECT_FLOAT_EQ(s.simulatedAds.fillRate,
                  Settings{}.simulatedAds.fillRate);  // not even the valid first part
  EXPECT_FALSE(s.loginTestMode);
}

TEST(SettingsTest, ErrorsNeverEchoASecretValue) {
  Settings s;
  std::vector<std::string> errors, warnings;
  // Both values are bare integers, and each key must yield one error. The value is what a message
  // would most naturally quote, which is why the digits are searched for afterwards.
  SettingsFile::ApplyText(
      "[credentials.test]\nclient_token = 987654321987\n[ads]\nsecret_key = 31415926535\n",
      "secret.toml", s, errors, warnings);
  EXPECT_EQ(errors.size(), 2u) << Joined(errors);
  EXPECT_FALSE(AnyContains(errors, "987654321987"));
  EXPECT_FALSE(AnyContains(errors, "31415926535"));
}

TEST(SettingsTest, LoadReadsTheUserFileThenTheGivenFile) {
  TempDir dir;
  // The folder has to be there first, because ofstream creates a file but not its parent
  // directory.
  std::filesystem::create_directories(dir.path / "soulblast");
  std::ofstream(dir.path / "soulblast" / "settings.toml")
      << "[ads]\nlatency = 0.5\nfill_rate = 0.5\n";
  std::ofstream(dir.path / "given.toml") << "[ads]\nfill_rate = 0.75\n";
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The value is copied before setenv, which may invalidate the pointer getenv returned. After
  // that, old serves only to tell a variable that was unset from one that was set but empty.
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);

  services::SettingsLoad load = SettingsFile::Load((dir.path / "given.toml").string());
  EXPECT_TRUE(load.errors.empty()) << Joined(load.errors);
  EXPECT_EQ(load.files.size(), 2u);
  // latency stands only in the user file and keeps its 0.5; fill_rate stands in both, and the
  // given file's 0.75 replaces 0.5 because it is applied later.
  EXPECT_FLOAT_EQ(load.settings.simulatedAds.latencySeconds, 0.5f);
  EXPECT_FLOAT_EQ(load.settings.simulatedAds.fillRate, 0.75f);
  // Neither file names a data folder, so Load has to supply one itself.
  EXPECT_FALSE(load.settings.dataDir.empty());

  services::SettingsLoad missing = SettingsFile::Load((dir.path / "nope.toml").string());
  // A given file that cannot be read is an error, but Load still returns usable settings.
  EXPECT_TRUE(AnyContains(missing.errors, "nope.toml", "cannot be read"));
  EXPECT_FLOAT_EQ(missing.settings.simulatedAds.fillRate, 0.5f);  // the user file still counts

  // The environment belongs to the whole test process, so it is put back for the tests that
  // follow. The checks above are EXPECTs, which do not leave the function, so a failed one still
  // gets here.
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}
