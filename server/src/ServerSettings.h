#pragma once
// The server's settings, read from one TOML file. Apps are listed by client ID with the
// SHA-256 of their token (never the token itself). Values of the wrong type or out of range
// are errors: the server does not start on a settings file it does not understand.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TimeZone.h"

namespace sbs {

struct AppEntry {
  std::string clientId;
  std::string tokenSha256;  // lower-case hex
  // The user keys any player may read on the leaderboard (?keys=); others are never shown.
  std::vector<std::string> publicKeys{"username"};
};

struct ServerSettings {
  std::string host = "127.0.0.1";
  int port = 8787;  // 0: a free port chosen by the system
  // Connections: a few I/O threads carry every connection (event-driven); the API's handlers,
  // which wait on storage, run on a pool of workers of their own.
  int threads = 0;  // I/O threads; 0: one per core, at most 16
  int workers = 32;
  int backlog = 4096;                   // the listen queue (the system may cap it lower)
  int maxConnectionsPerAddress = 256;   // more from one address are answered 429 and closed
  double headerTimeoutSeconds = 5;      // a request's headers (and TLS handshake) arrive within
  double bodyMinBytesPerSecond = 1024;  // then its body at least this fast (after that grace)
  double idleTimeoutSeconds = 30;       // a kept-alive connection waits this long for a request
  double writeTimeoutSeconds = 10;      // an answer must be taken by the client within this
  double stopSeconds = 4;               // Stop() waits this long for requests in flight
  int maxHeaderCount = 100;
  int maxHeaderBytes = 8192;  // the request line and all headers
  int64_t maxBodyBytes = 256 * 1024;
  // Reverse proxies (addresses or CIDR networks) whose X-Forwarded-For names the client: the
  // per-address limits then count that client, and the proxy's own connections are not held
  // to the per-address cap. None by default: forwarded headers are ignored.
  std::vector<std::string> trustedProxies;
  // The I/O threads `threads` stands for.
  int IoThreads() const;

  std::string storage = "sqlite";  // "sqlite" or "cluster" (PostgreSQL + Redis)
  std::string sqlitePath = "server-data/cloud-server.db";
  int sqliteReaders = 4;  // SQLite connections for reads, beside the one writer thread
  std::string postgres = "host=127.0.0.1 port=5432 dbname=soulblast";
  std::string redisHost = "127.0.0.1";
  int redisPort = 6379;
  int storeConnections = 8;  // PostgreSQL connections in the pool
  // Pipelined Redis connections, each with a thread that sends, reads and hands out the
  // answers; score posts are answered from these threads, so more of them answer more at once.
  int redisConnections = 8;

  int utcOffsetMinutes = 480;            // the leaderboard's day starts at local midnight here,
  std::string timeZone;                  // or, when set, at local midnight of this IANA zone
  std::shared_ptr<const TimeZone> zone;  // timeZone's rules, read by Load
  int boardRetentionDays = 2;            // a day's board stays readable this long after it ends
  int64_t sessionSeconds = 7 * 86400;
  double scorePostsPerSecond = 0.5;  // sustained rate per player
  double scoreBurst = 10;            // posts a player may make at once
  double maxScore = 1e12;            // a posted value is within 0..maxScore
  // A player's share of the storage (far above what the game makes: one profile object of
  // about 40 keys).
  int64_t objectsPerPlayer = 100;
  int64_t objectBytes = 256 * 1024;  // the object's keys as stored JSON text
  int64_t keysPerObject = 1000;
  // Per client address, each a burst of that many refilled over a minute.
  double loginsPerMinute = 600;
  double newUsersPerMinute = 120;

  // HTTPS: PEM files of the server's certificate (chain) and private key; both or neither.
  std::string tlsCertFile;
  std::string tlsKeyFile;
  bool Tls() const { return !tlsCertFile.empty(); }

  // A folder served at "/" beside the API (the web build of the game); none when empty.
  std::string webRoot;

  std::vector<AppEntry> apps;

  // Reads `path`; on failure returns false with one line per problem in `errors`.
  static bool Load(const std::string& path, ServerSettings& out, std::vector<std::string>& errors);
  static bool LoadText(const std::string& text, const std::string& name, ServerSettings& out,
                       std::vector<std::string>& errors);
};

}  // namespace sbs
