#pragma once
// The server as one object: settings in, storage opened (SQLite, or PostgreSQL + Redis), the
// API on an HTTP server listening on the configured address (HTTPS when the settings give a
// certificate and key). Start() binds and serves on threads of its own (HttpServer); Stop()
// stops taking connections, closes idle and slow ones, lets the requests in flight finish and
// joins, within 5 s. Used by the executable and, in-process, by the tests.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "ServerSettings.h"

namespace sbs {

class Api;
class Board;
class DayClock;
class HttpServer;
class JsonLog;
class Metrics;
class StaticSite;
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
  // Connections open now.
  size_t Connections() const;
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
  std::unique_ptr<StaticSite> site_;  // settings.webRoot, when set
  std::unique_ptr<HttpServer> http_;
  int port_ = 0;
  bool running_ = false;
};

}  // namespace sbs
