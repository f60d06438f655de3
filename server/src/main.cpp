// soulblast-server: the cloud backend. Usage:
//   soulblast-server --settings server.toml [--port N] [--web DIR]
//   soulblast-server --hash-token < token.txt     prints the SHA-256 to put in [[apps]]
//   soulblast-server --version | -h
// SIGINT / SIGTERM stop it gracefully: idle and slow connections are closed, requests in flight
// are answered first, and it exits within 5 s.

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "BackendServer.h"
#include "Secrets.h"

int main(int argc, char** argv) {
  CLI::App app{"soulblast-server: the cloud backend of soulblast (objects, users, daily board)",
               "soulblast-server"};
  std::string settingsPath;
  int port = -1;
  bool hashToken = false, version = false;
  app.add_option("--settings", settingsPath, "settings file (TOML); none: the defaults")
      ->check(CLI::ExistingFile);
  app.add_option("--port", port, "TCP port to listen on, over the settings (0: any free port)")
      ->check(CLI::Range(0, 65535));
  std::string webRoot;
  app.add_option("--web", webRoot,
                 "serve the files of this folder at / (the web game), over the settings")
      ->check(CLI::ExistingDirectory);
  app.add_flag("--hash-token", hashToken,
               "read a client token on standard input and print its SHA-256 for [[apps]]");
  app.add_flag("--version", version, "show the version");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (version) {
    std::cout << "soulblast-server " << SB_VERSION << "\n";
    return 0;
  }
  if (hashToken) {
    std::string token;
    std::getline(std::cin, token);
    std::cout << sbs::Secrets::Sha256Hex(token) << "\n";
    return 0;
  }
  sbs::ServerSettings settings;
  std::vector<std::string> errors;
  if (!settingsPath.empty() && !sbs::ServerSettings::Load(settingsPath, settings, errors)) {
    for (auto& e : errors) std::cerr << e << "\n";
    return 2;
  }
  if (port >= 0) settings.port = port;
  if (!webRoot.empty()) settings.webRoot = webRoot;

  // The signals are taken by a waiting thread (this one), not by a handler.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  sbs::BackendServer server(settings, std::cerr);
  if (!server.Start()) return 1;
  std::cout << "port " << server.Port() << std::endl;  // for scripts that chose port 0
  int sig = 0;
  sigwait(&set, &sig);
  server.Stop();
  return 0;
}
