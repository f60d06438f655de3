// The program itself on a settings file it cannot take: it does not start (exit code 2), says
// on stderr which file, which line and why, and opens no data folder. A good file, or no user
// file at all, starts as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/ProgramRun.h"
#include "support/TempDir.h"

namespace {

void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

const char kNotStarted[] =
    "soulblast: not started: the settings file above must be mended or removed\n";

TEST(SettingsStart, ABadFileStopsTheStartWithFileLineAndReason) {
  struct Case {
    const char* name;
    bool userFile;  // the user file in the config folder, else one given with --settings
    std::string text;
    std::string line;  // the line the program prints for it (after the file's path)
  };
  const std::string dottedHeader = [] {
    std::string h = "[a";
    for (int i = 1; i < 100000; ++i) h += ".a";
    return h + "]\n";
  }();
  const std::vector<Case> cases = {
      {"repeated key", false,
       "[data]\ndir = \"DATA\"\n[cloud]\nbackend = \"http\"\n[ads]\nlatency = 2\nlatency = 3\n",
       ":7: the file does not parse (Error while parsing key-value pair: cannot redefine existing "
       "integer 'latency')\n"},
      {"wrong type in the user file", true, "[data]\ndir = \"DATA\"\n[ads]\n\nlatency = \"fast\"\n",
       ":5: key \"ads.latency\" must be a number\n"},
      {"syntax error in the user file", true, "[data]\ndir = \"DATA\"\n[ads\n",
       ":3: the file does not parse ("},
      {"100,000-segment dotted header", false, "[data]\ndir = \"DATA\"\n" + dottedHeader,
       ":3: the file is nested deeper than 16 levels (tables, dotted keys, arrays)\n"},
      {"over 1 MB", false, "[data]\ndir = \"DATA\"\n#" + std::string(1 << 20, '-') + "\n",
       ": the file is larger than 1 MB (1048576 bytes)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    const std::string data = (home.path / "mine").string();
    std::string text = c.text;
    text.replace(text.find("DATA"), 4, data);
    const std::filesystem::path file = c.userFile
                                           ? home.path / "config" / "soulblast" / "settings.toml"
                                           : home.path / "given.toml";
    Write(file, text);
    Outcome o =
        RunProgram(home, c.userFile ? std::vector<std::string>{}
                                    : std::vector<std::string>{"--settings", file.string()});
    EXPECT_EQ(o.code, 2) << o.err.substr(0, 2000);
    EXPECT_NE(o.err.find("soulblast: settings: " + file.string() + c.line), std::string::npos)
        << o.err.substr(0, 2000);
    EXPECT_NE(o.err.find(kNotStarted), std::string::npos) << o.err.substr(0, 2000);
    // Neither the file's data folder nor the default one was opened.
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_FALSE(std::filesystem::exists(home.path / "share" / "soulblast"));
  }
}

TEST(SettingsStart, AGoodFileOrNoUserFileStarts) {
  TempDir home;
  Outcome none = RunProgram(home, {});
  EXPECT_EQ(none.code, 0) << none.err.substr(0, 2000);
  EXPECT_EQ(none.err.find("settings"), std::string::npos) << none.err.substr(0, 2000);
  EXPECT_TRUE(std::filesystem::exists(home.path / "share" / "soulblast"));

  const std::string data = (home.path / "mine").string();
  Write(home.path / "config" / "soulblast" / "settings.toml", "[ads]\nlatency = 0.5\n");
  Write(home.path / "given.toml", "[data]\ndir = \"" + data + "\"\n[junk]\nkey = 1\n");
  Outcome good = RunProgram(home, {"--settings", (home.path / "given.toml").string()});
  EXPECT_EQ(good.code, 0) << good.err.substr(0, 2000);
  EXPECT_EQ(good.err.find(kNotStarted), std::string::npos) << good.err.substr(0, 2000);
  EXPECT_NE(good.err.find("given.toml:4: unknown key \"junk.key\" ignored"), std::string::npos)
      << good.err.substr(0, 2000);  // an unknown key is a warning only
  EXPECT_TRUE(std::filesystem::exists(data));
}

}  // namespace
