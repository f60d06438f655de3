// The cloud module: settings that choose the server backend open it from the program's installed
// layout (beside the program in a build tree); one that cannot be used stops the start with the
// file and the loader's reason, and a run on the local services needs it not and loads none of
// the client's libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/Program.h"
#include "desktop/ProgramRun.h"
#include "support/TempDir.h"

#ifdef SB_STUB_CLOUD_OTHER_BUILD
namespace {

namespace fs = std::filesystem;

// A settings file choosing the server backend (the server need not be there for a few frames).
fs::path HttpSettings(const TempDir& home) {
  const fs::path file = home.path / "http.toml";
  std::ofstream(file) << "[cloud]\nbackend = \"http\"\n";
  return file;
}

TEST(CloudModule, ServerSettingsWithoutAUsableModuleStopWithTheFileAndTheReason) {
  for (const UnusableModule& c :
       UnusableModules("soulblast_cloud_module", SB_STUB_NO_ENTRY, SB_STUB_CLOUD_OTHER_BUILD)) {
    SCOPED_TRACE(c.name);
    TempDir home;
    // A copy of the program in a prefix of its own, with its window module but not (or not a
    // usable) cloud module: bin/soulblast, lib/soulblast/<modules>.
    const fs::path prefix = home.path / "prefix";
    const fs::path program = prefix / "bin" / "soulblast";
    const fs::path lib = prefix / "lib" / "soulblast";
    fs::create_directories(program.parent_path());
    fs::create_directories(lib);
    fs::copy_file(SB_SOULBLAST, program);
    fs::copy_file(fs::path(SB_SOULBLAST).parent_path() / "soulblast-window.so",
                  lib / "soulblast-window.so");
    const fs::path module = lib / "soulblast-http.so";
    PlaceModule(c, module);
    const std::string settings = HttpSettings(home).string();
    const fs::path data = home.path / "data";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--settings", settings, "--data-dir", data.string()},
          std::vector<std::string>{"--settings", settings, "--data-dir", data.string(),
                                   "--autoplay"}}) {
      Outcome o = RunProgramFile(program.string(), home, args);
      EXPECT_EQ(o.code, desk::kExitMissingFiles) << o.err;
      EXPECT_NE(o.err.find("soulblast: not started: the cloud module " + module.string() +
                           " cannot be used ("),
                std::string::npos)
          << o.err;
      EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
      EXPECT_FALSE(fs::exists(data));  // no data folder was opened
    }
    // On the local services, the same copy plays, and draws.
    EXPECT_EQ(RunProgramFile(program.string(), home, {}).code, 0);
    const fs::path shot = home.path / "shot.png";
    EXPECT_EQ(RunProgramFile(program.string(), home, {"--screenshot", shot.string()}).code, 0);
    EXPECT_TRUE(fs::exists(shot));
  }
}

TEST(CloudModule, OnlyARunOnTheServerLoadsTheClientsLibraries) {
  TempDir home;
  // The dynamic loader names each library it opens.
  const std::vector<std::string> trace = {"LD_DEBUG=libs"};
  const std::vector<const char*> client = {"soulblast-http.so", "libcpp-httplib", "libssl",
                                           "libbrotli"};
  Outcome local = RunProgram(home, {"--frames", "2"}, trace);
  ASSERT_EQ(local.code, 0) << local.err;
  ASSERT_NE(local.err.find("calling init"), std::string::npos) << local.err;
  for (const char* lib : client) EXPECT_EQ(local.err.find(lib), std::string::npos) << lib;
  const std::string settings = HttpSettings(home).string();
  Outcome server = RunProgram(
      home, {"--frames", "2", "--settings", settings, "--data-dir", (home.path / "d").string()},
      trace);
  ASSERT_EQ(server.code, 0) << server.err;
  for (const char* lib : client) EXPECT_NE(server.err.find(lib), std::string::npos) << lib;
}

}  // namespace
#endif
