#pragma once
// Starts the program itself (headless, one frame unless the arguments say otherwise) with its
// config, data and state folders inside a temporary home, and collects its exit code and stderr.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

struct Outcome {
  int code = -1;  // the exit code; -1 when it did not exit on its own
  std::string err;
};

// `env` entries ("NAME=value") are set over the home's folders and the inherited environment.
// `program`: the executable to start (a copy of the program elsewhere, say).
inline Outcome RunProgramFile(const std::string& program, const TempDir& home,
                              const std::vector<std::string>& extra,
                              const std::vector<std::string>& env = {}) {
  std::vector<std::string> args = {program, "--headless", "--frames", "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  // The first entry of a name wins: `env`, then the home's folders, then the inherited ones.
  std::vector<std::string> all = env;
  for (const std::string& v :
       {"HOME=" + home.str(), "XDG_CONFIG_HOME=" + (home.path / "config").string(),
        "XDG_DATA_HOME=" + (home.path / "share").string(),
        "XDG_STATE_HOME=" + (home.path / "state").string()})
    all.push_back(v);
  for (char** e = environ; *e; ++e) all.push_back(*e);
  std::vector<std::string> names;
  std::vector<char*> envp;
  for (auto& v : all) {
    const std::string name = v.substr(0, v.find('='));
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    envp.push_back(v.data());
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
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

inline Outcome RunProgram(const TempDir& home, const std::vector<std::string>& extra,
                          const std::vector<std::string>& env = {}) {
  return RunProgramFile(SB_SOULBLAST, home, extra, env);
}

// The files a module's loader is tried with and cannot use, each with the loader's reason:
// none, a text, a library without the entry point `entry`, and a module of another build.
struct UnusableModule {
  const char* name;
  std::string module;  // the file put where the module belongs: "" none, "text:..." a text
  std::string reason;  // in the loader's words
};

inline std::vector<UnusableModule> UnusableModules(const std::string& entry,
                                                   const std::string& noEntry,
                                                   const std::string& otherBuild) {
  return {{"no module", "", "No such file or directory"},
          {"not a shared object", "text:" + std::string(100, 'x'), "invalid ELF header"},
          {"no entry point", noEntry, "undefined symbol: " + entry},
          {"another build's module", otherBuild, "belongs to another build of the program"}};
}

// Puts the case's file at `where` (its folder made first); nothing for "no module".
inline void PlaceModule(const UnusableModule& c, const std::filesystem::path& where) {
  if (c.module.empty()) return;
  std::filesystem::create_directories(where.parent_path());
  if (c.module.rfind("text:", 0) == 0)
    std::ofstream(where) << c.module.substr(5);
  else
    std::filesystem::copy_file(c.module, where);
}
