#pragma once
// The server as one object: settings in, storage opened (SQLite, or PostgreSQL + Redis), the
// API on an HTTP server listening on the configured address (HTTPS when the settings give a
// certificate and key). Start() binds and serves on a thread of its own; Stop() stops taking
// connections, lets the requests in flight finish and joins. Used by the executable and,
// in-process, by the tests.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <thread>

#include "ServerSettings.h"

namespace httplib {
class Server;
}

namespace sbs {

class Api;
class Board;
class DayClock;
class JsonLog;
class Metrics;
class Store;

class BackendServer {
 public:
  // `now` (Unix milliseconds) replaces the clock in tests; `log` receives the log lines.
  BackendServer(ServerSettings settings, std::ostream& log, std::function<int64_t()> now = {},
                bool quietRequests = false);
  ~BackendServer();  // stops when still running
  BackendServer(const BackendServer&) = delete;
  BackendServer& operator=(const BackendServer&) = delete;

  // Opens the storage and binds; false (with a log line) when either fails.
  bool Start();
  int Port() const { return port_; }
  void Stop();
  const ServerSettings& Settings() const { return settings_; }

 private:
  ServerSettings settings_;
  std::unique_ptr<JsonLog> log_;
  std::unique_ptr<Metrics> metrics_;
  std::unique_ptr<DayClock> clock_;
  std::unique_ptr<Store> storeOwner_;
  std::unique_ptr<Board> boardOwner_;
  Store* store_ = nullptr;
  Board* board_ = nullptr;
  std::unique_ptr<Api> api_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace sbs
