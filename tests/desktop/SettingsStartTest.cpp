// The program itself on a settings file it cannot take: it does not start (exit code 2), says
// on stderr which file, which line and why, and opens no data folder. A good file, or no user
// file at all, starts as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "services/TempDir.h"

extern char** environ;

namespace {

struct Outcome {
  int code = -1;  // the exit code; -1 when it did not exit on its own
  std::string err;
};

// Runs the program headless for one frame with its config and data folders inside `home`.
Outcome RunProgram(const TempDir& home, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {SB_SOULBLAST, "--headless", "--frames", "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<std::string> env = {"HOME=" + home.str(),
                                  "XDG_CONFIG_HOME=" + (home.path / "config").string(),
                                  "XDG_DATA_HOME=" + (home.path / "share").string()};
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("HOME=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
        v.rfind("XDG_DATA_HOME=", 0) != 0)
      env.push_back(v);
  }
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const std::string errPath = (home.path / "stderr.txt").string();

  Outcome out;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_WRONLY);
    if (fd < 0 || null < 0) _exit(127);
    dup2(fd, STDERR_FILENO);
    dup2(null, STDOUT_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return out;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) out.code = WEXITSTATUS(status);
  std::ifstream in(errPath);
  std::stringstream text;
  text << in.rdbuf();
  out.err = text.str();
  return out;
}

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
