// The program's own files at start-up: missing pictures and sounds or a missing font stop it with
// the reason and exit code 3 (never a run of blank screens); its log goes to the state folder
// with time stamps, at the level the settings ask for, and a folder it cannot write is only a
// warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/LogOutput.h"
#include "desktop/Program.h"
#include "desktop/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(GameFiles, MissingAssetsStopTheStart) {
  struct Case {
    const char* name;
    std::vector<const char*> make;  // folders and files made under the assets folder
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no assets folder at all", {}, "no folder ASSETS/Pic"},
      {"empty picture folder", {"Pic/", "Sound/Click.wav"}, "the folder ASSETS/Pic is empty"},
      {"no sound folder", {"Pic/Piece.png"}, "no folder ASSETS/Sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    const fs::path assets = home.path / "assets";
    for (const char* m : c.make) {
      const std::string rel = m;
      if (rel.back() == '/')
        fs::create_directories(assets / rel);
      else
        Write(assets / rel, "x");
    }
    Outcome o = RunProgram(home, {"--assets", assets.string()});
    std::string reason = c.reason;
    reason.replace(reason.find("ASSETS"), 6, assets.string());
    EXPECT_EQ(o.code, desk::kExitMissingFiles) << o.err;
    EXPECT_NE(o.err.find("soulblast: not started: the game's pictures and sounds are missing (" +
                         reason + ")"),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(home.path / "share" / "soulblast"));  // no data folder was opened
  }
}

TEST(GameFiles, NoFontStopsARunThatDraws) {
  TempDir home;
  // A fontconfig setup with no font folders at all.
  Write(home.path / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
                                      (home.path / "fc").string() + "</cachedir></fontconfig>\n");
  const std::string fonts = "FONTCONFIG_FILE=" + (home.path / "fonts.conf").string();
  const fs::path shot = home.path / "shot.png";
  Outcome o = RunProgram(home, {"--screenshot", shot.string()}, {fonts});
  EXPECT_EQ(o.code, desk::kExitMissingFiles) << o.err;
  EXPECT_NE(o.err.find("soulblast: not started: no font covering Simplified Chinese"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(fs::exists(shot));
  // A headless run that draws nothing needs no font.
  EXPECT_EQ(RunProgram(home, {}, {fonts}).code, 0);
}

TEST(GameFiles, TheLogGoesToTheStateFolderAtItsLevel) {
  TempDir home;
  const fs::path log = home.path / "state" / "soulblast" / desk::kLogFileName;
  Outcome o = RunProgram(home, {});
  ASSERT_EQ(o.code, 0) << o.err;
  const std::string text = Read(log);
  // Each line has its date, time and level; the same lines reach stderr.
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex(
          R"(\n?\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[info\] desktop: starting in LoginScene\n)")))
      << text;
  EXPECT_NE(o.err.find("[info] desktop: starting in LoginScene"), std::string::npos) << o.err;
  // --data-dir moves the data, not the log.
  const fs::path data = home.path / "elsewhere";
  fs::remove(log);
  ASSERT_EQ(RunProgram(home, {"--data-dir", data.string()}).code, 0);
  EXPECT_TRUE(fs::exists(log));
  EXPECT_FALSE(fs::exists(data / desk::kLogFileName));

  // At "warn" the start-up's info lines are left out of both.
  fs::remove(log);
  Write(home.path / "config" / "soulblast" / "settings.toml", "[log]\nlevel = \"warn\"\n");
  o = RunProgram(home, {});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(Read(log).find("[info]"), std::string::npos) << Read(log);
  EXPECT_EQ(o.err.find("[info]"), std::string::npos) << o.err;
}

TEST(GameFiles, AStateFolderThatCannotBeWrittenIsAWarning) {
  TempDir home;
  Write(home.path / "blocker", "a file where the state folder would be\n");
  Outcome o = RunProgram(home, {}, {"XDG_STATE_HOME=" + (home.path / "blocker").string()});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.err.find("soulblast: warning: cannot write the log file " +
                       (home.path / "blocker" / "soulblast" / desk::kLogFileName).string()),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("[info] desktop: starting in LoginScene"), std::string::npos) << o.err;
}

TEST(LogOutput, RotatesAtItsSizeCap) {
  TempDir dir;
  eng::Log log;
  desk::LogOutputOptions options;
  options.dir = dir.str();
  options.maxFileBytes = 4096;
  options.keptFiles = 2;
  options.toStderr = false;
  ASSERT_EQ(desk::AttachLogOutput(log, options), (dir.path / desk::kLogFileName).string());
  const std::string filler(90, '-');
  for (int i = 0; i < 500; ++i) log.Info("line " + std::to_string(i) + " " + filler);
  for (const char* name : {"soulblast.log", "soulblast.1.log", "soulblast.2.log"}) {
    ASSERT_TRUE(fs::exists(dir.path / name)) << name;
    EXPECT_LE(fs::file_size(dir.path / name), options.maxFileBytes) << name;
  }
  EXPECT_FALSE(fs::exists(dir.path / "soulblast.3.log"));
  EXPECT_NE(Read(dir.path / "soulblast.log").find("line 499 "), std::string::npos);
  EXPECT_TRUE(log.Contains("line 499 "));  // the game's own view of its log is unchanged
}

}  // namespace
