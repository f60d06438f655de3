// The window module: a run that draws opens it from the program's installed layout (beside the
// program in a build tree); one that cannot be used stops the start with the file and the
// loader's reason, and a headless run that draws nothing needs it not and loads none of the
// window's libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/Program.h"
#include "desktop/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(WindowModule, ARunThatDrawsWithoutAUsableModuleStopsWithTheFileAndTheReason) {
  for (const UnusableModule& c :
       UnusableModules("soulblast_window_module", SB_STUB_NO_ENTRY, SB_STUB_OTHER_BUILD)) {
    SCOPED_TRACE(c.name);
    TempDir home;
    // A copy of the program in a prefix of its own: bin/soulblast, lib/soulblast/<module> (apart
    // from the home's share/, which the copy would otherwise take for its installed data).
    const fs::path prefix = home.path / "prefix";
    const fs::path program = prefix / "bin" / "soulblast";
    fs::create_directories(program.parent_path());
    fs::copy_file(SB_SOULBLAST, program);
    const fs::path module = prefix / "lib" / "soulblast" / "soulblast-window.so";
    PlaceModule(c, module);
    const fs::path shot = home.path / "shot.png";
    Outcome o = RunProgramFile(program.string(), home, {"--screenshot", shot.string()});
    EXPECT_EQ(o.code, desk::kExitMissingFiles) << o.err;
    EXPECT_NE(o.err.find("soulblast: not started: the window module " + module.string() +
                         " cannot be used ("),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_FALSE(fs::exists(home.path / "share" / "soulblast"));  // no data folder was opened
    // Headless without pictures, the same copy plays.
    EXPECT_EQ(RunProgramFile(program.string(), home, {}).code, 0);
  }
}

TEST(WindowModule, OnlyARunThatDrawsLoadsTheWindowsLibraries) {
  TempDir home;
  // The dynamic loader names each library it opens.
  const std::vector<std::string> trace = {"LD_DEBUG=libs"};
  Outcome headless = RunProgram(home, {"--frames", "2"}, trace);
  ASSERT_EQ(headless.code, 0) << headless.err;
  ASSERT_NE(headless.err.find("calling init"), std::string::npos) << headless.err;
  for (const char* lib :
       {"soulblast-window.so", "libSDL2", "libfreetype", "libharfbuzz", "libfontconfig"})
    EXPECT_EQ(headless.err.find(lib), std::string::npos) << lib;
  Outcome drawn = RunProgram(home, {"--screenshot", (home.path / "shot.png").string()}, trace);
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  for (const char* lib : {"soulblast-window.so", "libSDL2", "libfreetype"})
    EXPECT_NE(drawn.err.find(lib), std::string::npos) << lib;
  EXPECT_TRUE(fs::exists(home.path / "shot.png"));
}

}  // namespace
