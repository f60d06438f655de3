// Broken settings files: syntax errors, wrong types, values out of range, files too large or
// nested too deep. Each is refused whole with a line naming the file, the line (where there is
// one) and the reason, whether it is the user file or one given with --settings; none of its
// values are taken, not even the good ones. Missing sections, unknown keys and a missing user
// file are fine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "services/SettingsFile.h"
#include "support/TempDir.h"

namespace {

const std::string kGood = "[login]\ndisplay_name = \"小红\"\n[data]\ndir = \"/tmp/mine\"\n";

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// A table header or key of `segments` dotted parts: a.a.a...
std::string Dotted(int segments) {
  return "a" + Repeat(".a", segments - 1);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return out;
}

// XDG_CONFIG_HOME pointed at a folder for one scope.
class ConfigHome {
 public:
  explicit ConfigHome(const std::string& dir) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  ~ConfigHome() {
    if (saved_)
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

 private:
  std::optional<std::string> saved_;
};

struct RefusedFile {
  const char* name;
  std::string text;
  int line;            // the line the refusal names; 0: none (the whole file is at fault)
  std::string reason;  // a fragment of the reason
};
void PrintTo(const RefusedFile& c, std::ostream* os) {
  *os << c.name;
}

// kGood takes lines 1 to 4.
const RefusedFile kRefusedFiles[] = {
    // syntax
    {"UnterminatedString", kGood + "[ads]\nlatency = 2\napp_id = \"12345", 7, "does not parse"},
    {"DuplicateKey", kGood + "[ads]\nlatency = 2\nlatency = 3\n", 7, "does not parse"},
    {"TableDefinedTwice", kGood + "[ads]\nlatency = 2\n[ads]\nfill_rate = 1\n", 7,
     "does not parse"},
    {"KeyWithoutValue", kGood + "[ads]\nlatency =\n", 6, "does not parse"},
    {"BrokenHeader", kGood + "[ads\nlatency = 2\n", 5, "does not parse"},
    {"InvalidUtf8", kGood + "[ads]\nlatency = 2\nx = \"\xff\xfe\"\n", 7, "does not parse"},
    {"NulByte", kGood + std::string("[ads]\nlatency = 2\n\0\n", 21), 7, "does not parse"},
    {"IntegerTooBigForTheFormat", kGood + "[faults]\nseed = 99999999999999999999\n", 6,
     "does not parse"},
    {"BinaryGarbage", "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 1, "does not parse"},
    // wrong types
    {"TextForANumber", kGood + "[ads]\n\nlatency = \"fast\"\n", 7,
     "key \"ads.latency\" must be a number"},
    {"NumberForAText", kGood + "[ads]\napp_id = 1234567890\n", 6,
     "key \"ads.app_id\" must be a text"},
    {"NumberForTheDataFolder", "[data]\ndir = 7\n", 2, "key \"data.dir\" must be a text"},
    {"ArrayForAFlag", kGood + "[audio]\nmute = [true]\n", 6,
     "key \"audio.mute\" must be true or false"},
    {"TableForANumber", kGood + "[ads.latency]\nvalue = 2\n", 5,
     "key \"ads.latency\" must be a number"},
    {"DateForANumber", kGood + "[ads]\nlatency = 1979-05-27\n", 6,
     "key \"ads.latency\" must be a number"},
    {"NumberForTheBackend", kGood + "[cloud]\nbackend = 1\n", 6,
     "key \"cloud.backend\" must be a text"},
    // values the key cannot hold
    {"UnknownBackend", kGood + "[cloud]\nbackend = \"htpp\"\n", 6, "key \"cloud.backend\" must be"},
    {"PlainHttpServer", kGood + "[credentials.release]\nserver_url = \"http://x.example\"\n", 6,
     "key \"credentials.release.server_url\" must be an https:// address"},
    {"NegativeSeed", kGood + "[faults]\nseed = -1\n", 6, "key \"faults.seed\""},
    {"WrongDigitCount", kGood + "[ads]\napp_id = \"123\"\n", 6, "key \"ads.app_id\""},
    {"HugeLatency", kGood + "[ads]\nlatency = 1e300\n", 6, "key \"ads.latency\" must be between"},
    {"NanLatency", kGood + "[ads]\nlatency = nan\n", 6, "key \"ads.latency\" must be between"},
    {"HugeFailChance", kGood + "[faults]\nfail_chance = 1e9\n", 6, "key \"faults.fail_chance\""},
    // too large: refused before it is parsed
    {"OverOneMegabyte", kGood + "# " + std::string(1 << 20, 'x') + "\n", 0, "larger than 1 MB"},
    {"LongTextOverOneMegabyte",
     kGood + "[notice]\ntext = \"" + std::string((1 << 20) + 1, 'x') + "\"\n", 0,
     "larger than 1 MB"},
    // nested too deep: refused before it is parsed (the parser recurses once per level)
    {"DeeplyNestedTable", kGood + "[" + Dotted(301) + "]\nx = 1\n", 5, "nested deeper than"},
    {"HundredThousandSegmentHeader", kGood + "\n[" + Dotted(100000) + "]\n", 6,
     "nested deeper than"},
    {"HundredThousandSegmentKey", kGood + "[ads]\n" + Dotted(100000) + " = 1\n", 6,
     "nested deeper than"},
    {"KeyUnderADeepHeader", kGood + "[" + Dotted(15) + "]\n" + Dotted(15) + " = 1\n", 6,
     "nested deeper than"},
    {"DeepArrays", kGood + "[ads]\nx = " + Repeat("[", 100000) + Repeat("]", 100000) + "\n", 6,
     "nested deeper than"},
    {"DeepInlineTables",
     kGood + "[ads]\nx = " + Repeat("{a = ", 100000) + "1" + Repeat("}", 100000), 6,
     "nested deeper than"},
    {"DeepArrayOfTables", kGood + "[[" + Dotted(40) + "]]\n", 5, "nested deeper than"},
};

class RefusedSettingsFile : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(RefusedSettingsFile, IsRefusedWholeNamingFileLineAndReason) {
  const RefusedFile& c = GetParam();
  TempDir dir;
  const std::string path = (dir.path / "given.toml").string();
  std::ofstream(path, std::ios::binary) << c.text;
  const std::string where = c.line > 0 ? path + ":" + std::to_string(c.line) + ": " : path + ": ";

  services::ProgramSettings s;
  std::vector<std::string> errors, warnings;
  services::SettingsFile::Apply(path, s, errors, warnings, true);
  ASSERT_EQ(errors.size(), 1u) << Joined(errors);
  EXPECT_EQ(errors[0].rfind(where, 0), 0u) << errors[0].substr(0, 300);
  EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0].substr(0, 300);
  EXPECT_LT(errors[0].size(), 400u);  // never an echo of the file
  // None of the file is taken, not even its good first lines.
  EXPECT_EQ(s.localAccount.displayName, "");
  EXPECT_EQ(s.dataDir, "");
  EXPECT_FLOAT_EQ(s.simulatedAds.latencySeconds, 1);
  EXPECT_EQ(s.cloudBackend, "local");

  // The same file refuses the start as the user file and when given with --settings.
  ConfigHome home(dir.str());
  EXPECT_FALSE(services::SettingsFile::Load(path).errors.empty());
  std::filesystem::create_directories(dir.path / "soulblast");
  std::filesystem::rename(path, dir.path / "soulblast" / "settings.toml");
  services::SettingsLoad user = services::SettingsFile::Load("");
  ASSERT_EQ(user.errors.size(), 1u) << Joined(user.errors);
  EXPECT_NE(user.errors[0].find((dir.path / "soulblast" / "settings.toml").string()),
            std::string::npos)
      << user.errors[0].substr(0, 300);
  EXPECT_NE(user.errors[0].find(c.reason), std::string::npos) << user.errors[0].substr(0, 300);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedSettingsFile, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

struct TakenFile {
  const char* name;
  std::string text;
  bool warned;              // a line about a key the program does not know
  float latency;            // ads.latency afterwards (default 1)
  std::string displayName;  // login.display_name afterwards (default empty)
};
void PrintTo(const TakenFile& c, std::ostream* os) {
  *os << c.name;
}

const TakenFile kTakenFiles[] = {
    // missing sections and keys: the defaults, without a complaint
    {"Empty", "", false, 1, ""},
    {"OnlyComments", "# nothing here\n\n   # still nothing\n", false, 1, ""},
    {"EmptySections", "[ads]\n[faults]\n[login]\n", false, 1, ""},
    {"OneKeyOnly", "[ads]\nlatency = 2.5\n", false, 2.5f, ""},
    // large, yet within the limits
    {"LongDisplayName", "[login]\ndisplay_name = \"" + std::string(100000, 'x') + "\"\n", false, 1,
     std::string(100000, 'x')},
    {"JustUnderOneMegabyte", "[ads]\nlatency = 3\n# " + std::string((1 << 20) - 30, 'x') + "\n",
     false, 3, ""},
    {"BracketsAndDotsInTextsAndComments",
     "[ads]\nlatency = 0.5 # [[[[.a.a.a.a\n[notice]\ntext = \"" + Repeat("[{.", 1000) +
         "\"\n[feed]\ntext = '''\n" + Repeat("[[a.b.c]]\n", 100) + "'''\n",
     false, 0.5f, ""},
    {"FourLevelsOfNesting", "[ads]\nlatency = 2\n[junk.a.b]\nc.d = [[1], [{e = 1}]]\n", true, 2,
     ""},
    // unknown keys: each is named, the file is still taken
    {"ManyUnknownKeys",
     [] {
       std::string t = kGood + "[junk]\n";
       for (int i = 0; i < 2000; ++i)
         t += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
       return t;
     }(),
     true, 1, "小红"},
    {"ValueForASection", kGood + "ads = 3\n", true, 1, "小红"},
};

class TakenSettingsFile : public ::testing::TestWithParam<TakenFile> {};

TEST_P(TakenSettingsFile, IsTakenWithAWarningForEachUnknownKey) {
  const TakenFile& c = GetParam();
  TempDir dir;
  const std::string path = (dir.path / "settings.toml").string();
  std::ofstream(path, std::ios::binary) << c.text;

  services::ProgramSettings s;
  std::vector<std::string> errors, warnings;
  services::SettingsFile::Apply(path, s, errors, warnings, true);
  EXPECT_TRUE(errors.empty()) << Joined(errors).substr(0, 300);
  EXPECT_EQ(!warnings.empty(), c.warned) << Joined(warnings).substr(0, 300);
  for (const std::string& w : warnings) EXPECT_EQ(w.rfind(path + ":", 0), 0u) << w;
  EXPECT_FLOAT_EQ(s.simulatedAds.latencySeconds, c.latency);
  EXPECT_EQ(s.localAccount.displayName, c.displayName);
}

INSTANTIATE_TEST_SUITE_P(Table, TakenSettingsFile, ::testing::ValuesIn(kTakenFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings path that is not a readable file is refused; only a missing user file is fine.
TEST(RefusedSettingsFile, APathThatIsNotAReadableFileIsRefused) {
  TempDir dir;
  const std::string folder = (dir.path / "folder.toml").string();
  std::filesystem::create_directories(folder);
  const std::string missing = (dir.path / "missing.toml").string();
  for (const std::string& path : {folder, missing}) {
    services::ProgramSettings s;
    std::vector<std::string> errors, warnings;
    services::SettingsFile::Apply(path, s, errors, warnings, true);
    ASSERT_EQ(errors.size(), 1u) << path;
    EXPECT_EQ(errors[0].rfind(path + ": cannot be read", 0), 0u) << errors[0];
  }

  ConfigHome home(dir.str());
  services::SettingsLoad none = services::SettingsFile::Load("");
  EXPECT_TRUE(none.errors.empty()) << Joined(none.errors);  // no user file: the defaults
  EXPECT_TRUE(none.files.empty());
  EXPECT_FALSE(none.settings.dataDir.empty());

  std::filesystem::create_directories(dir.path / "soulblast" / "settings.toml");
  services::SettingsLoad folderUser = services::SettingsFile::Load("");
  ASSERT_EQ(folderUser.errors.size(), 1u);
  EXPECT_NE(folderUser.errors[0].find("settings.toml: cannot be read"), std::string::npos)
      << folderUser.errors[0];
}

}  // namespace
