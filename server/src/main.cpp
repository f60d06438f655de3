// soulblast-server: the cloud backend. Usage:
//   soulblast-server --settings server.toml [--port N]
//   soulblast-server --hash-token < token.txt     prints the SHA-256 to put in [[apps]]
// SIGINT / SIGTERM stop it gracefully: idle and slow connections are closed, requests in flight
// are answered first, and it exits within 5 s.

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "BackendServer.h"
#include "Secrets.h"

int main(int argc, char** argv) {
  std::string settingsPath;
  int port = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--settings" && i + 1 < argc) {
      settingsPath = argv[++i];
    } else if (a == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (a == "--hash-token") {
      std::string token;
      std::getline(std::cin, token);
      std::cout << sbs::Secrets::Sha256Hex(token) << "\n";
      return 0;
    } else {
      std::cerr << "usage: soulblast-server --settings FILE [--port N] | --hash-token\n";
      return 2;
    }
  }
  sbs::ServerSettings settings;
  std::vector<std::string> errors;
  if (!settingsPath.empty() && !sbs::ServerSettings::Load(settingsPath, settings, errors)) {
    for (auto& e : errors) std::cerr << e << "\n";
    return 2;
  }
  if (port >= 0) settings.port = port;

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
