// Broken settings files: syntax errors, wrong types, missing sections, huge values. Each is
// reported in a line naming the file, the values it could not take keep their defaults, and
// the good keys of a file that parses are still taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/SettingsFile.h"
#include "services/TempDir.h"

namespace {

struct BrokenFile {
  const char* name;
  std::string text;
  bool reported;            // at least one error line
  float latency;            // ads.latency afterwards (default 1)
  std::string displayName;  // login.display_name afterwards (default empty)
};
void PrintTo(const BrokenFile& c, std::ostream* os) {
  *os << c.name;
}

const std::string kGood = "[login]\ndisplay_name = \"小红\"\n";

const BrokenFile kBrokenFiles[] = {
    // syntax: the whole file is ignored
    {"UnterminatedString", "[ads]\nlatency = 2\napp_id = \"12345", true, 1, ""},
    {"DuplicateKey", kGood + "[ads]\nlatency = 2\nlatency = 3\n", true, 1, ""},
    {"TableDefinedTwice", kGood + "[ads]\nlatency = 2\n[ads]\nfill_rate = 1\n", true, 1, ""},
    {"KeyWithoutValue", kGood + "[ads]\nlatency =\n", true, 1, ""},
    {"BrokenHeader", kGood + "[ads\nlatency = 2\n", true, 1, ""},
    {"InvalidUtf8", kGood + "[ads]\nlatency = 2\nx = \"\xff\xfe\"\n", true, 1, ""},
    {"NulByte", kGood + std::string("[ads]\nlatency = 2\n\0\n", 21), true, 1, ""},
    {"IntegerTooBigForTheFormat", kGood + "[faults]\nseed = 99999999999999999999\n", true, 1, ""},
    {"BinaryGarbage", "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", true, 1, ""},
    // wrong types: that key is reported and skipped, the rest is taken
    {"TextForANumber", kGood + "[ads]\nlatency = \"fast\"\n", true, 1, "小红"},
    {"NumberForAText", kGood + "[ads]\napp_id = 1234567890\n", true, 1, "小红"},
    {"ArrayForAFlag", kGood + "[audio]\nmute = [true]\n", true, 1, "小红"},
    {"TableForANumber", kGood + "[ads.latency]\nvalue = 2\n", true, 1, "小红"},
    {"ValueForASection", kGood + "ads = 3\n", true, 1, "小红"},
    {"DateForANumber", kGood + "[ads]\nlatency = 1979-05-27\n", true, 1, "小红"},
    {"NegativeSeed", kGood + "[faults]\nseed = -1\n", true, 1, "小红"},
    {"WrongDigitCount", kGood + "[ads]\napp_id = \"123\"\n", true, 1, "小红"},
    // missing sections and keys: the defaults, without a complaint
    {"Empty", "", false, 1, ""},
    {"OnlyComments", "# nothing here\n\n   # still nothing\n", false, 1, ""},
    {"EmptySections", "[ads]\n[faults]\n[login]\n", false, 1, ""},
    {"OneKeyOnly", "[ads]\nlatency = 2.5\n", false, 2.5f, ""},
    // huge values
    {"HugeLatency", kGood + "[ads]\nlatency = 1e300\n", true, 1, "小红"},
    {"InfiniteLatency", kGood + "[ads]\nlatency = inf\n", true, 1, "小红"},
    {"NanLatency", kGood + "[ads]\nlatency = nan\n", true, 1, "小红"},
    {"NegativeLatency", kGood + "[ads]\nlatency = -0.5\n", true, 1, "小红"},
    {"HugeFailChance", kGood + "[faults]\nfail_chance = 1e9\n", true, 1, "小红"},
    {"LongDisplayName", "[login]\ndisplay_name = \"" + std::string(100000, 'x') + "\"\n", false, 1,
     std::string(100000, 'x')},
    {"ManyUnknownKeys",
     [] {
       std::string t = kGood + "[junk]\n";
       for (int i = 0; i < 2000; ++i)
         t += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
       return t;
     }(),
     true, 1, "小红"},
    {"DeeplyNestedUnknownTable",
     kGood + "[" +
         [] {
           std::string path = "a";
           for (int i = 0; i < 300; ++i) path += ".a";
           return path;
         }() +
         "]\nx = 1\n",
     true, 1, "小红"},
};

class BrokenSettingsFile : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenSettingsFile, IsReportedAndKeepsTheDefaults) {
  const BrokenFile& c = GetParam();
  TempDir dir;
  const std::string path = (dir.path / "settings.toml").string();
  std::ofstream(path, std::ios::binary) << c.text;

  eng::Settings s;
  std::vector<std::string> errors;
  eng::SettingsFile::Apply(path, s, errors, true);
  EXPECT_EQ(!errors.empty(), c.reported);
  for (const std::string& e : errors) EXPECT_NE(e.find("settings.toml"), std::string::npos) << e;
  EXPECT_FLOAT_EQ(s.adLatencySeconds, c.latency);
  EXPECT_EQ(s.loginDisplayName, c.displayName);
  // The values a game start needs stay sound.
  EXPECT_EQ(s.adAppId, "1000000000");
  EXPECT_GE(s.faultFailChance, 0);
  EXPECT_LE(s.faultFailChance, 1);
  EXPECT_FALSE(s.faultsEnabled);
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenSettingsFile, ::testing::ValuesIn(kBrokenFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings path that is not a readable file is reported, not fatal.
TEST(BrokenSettingsFile, APathThatIsNotAFileIsReported) {
  TempDir dir;
  const std::string folder = (dir.path / "settings.toml").string();
  std::filesystem::create_directories(folder);
  for (const std::string& path : {folder, (dir.path / "missing.toml").string()}) {
    eng::Settings s;
    std::vector<std::string> errors;
    eng::SettingsFile::Apply(path, s, errors, true);
    EXPECT_FALSE(errors.empty()) << path;
    EXPECT_FLOAT_EQ(s.adLatencySeconds, 1);
  }
  eng::Settings s;
  std::vector<std::string> errors;
  eng::SettingsFile::Apply((dir.path / "missing.toml").string(), s, errors, false);
  EXPECT_TRUE(errors.empty());  // an optional file may be absent
}

}  // namespace
