// soulblast-load: N simulated players against a server on 127.0.0.1 (one in this process, or
// a running one or balancer with --port), doing the game's mix: start-up reads (user, profile
// object), then per run a profile save and a score post, and a leaderboard query every third
// run. Bounded: at most 2000 players, 20000 idle connections, 2000 slow clients and 300 s; it
// stops by itself. Checks at the end that every player's last acknowledged save is the one
// stored and that versions only went up (no lost or reordered saves).
//
//   soulblast-load [--players 64] [--seconds 10] [--postgres CONNINFO --redis HOST:PORT]
//                  [--redis-connections N]
//                  [--redis-benchmark]   (cluster mode: redis-benchmark ZADD alone for up to
//                  5 s just before the players)
//                  [--redis-benchmark-beside]  (and beside the players for their whole time)
//                  [--pace-ms 0]         (each player starts a run this often; 0: back to back)
//                  [--posts-only]        (each run is a score post alone)
//                  [--idle 0]            (kept-alive connections held open meanwhile, by a
//                  child process of this tool, each after one answered request)
//                  [--slow 0]            (slow clients meanwhile: half send a request's headers
//                  a byte a second, half a body; each starts again when the server closes it)
//                  [--io-threads 0]      (the server's I/O threads; 0: its default)
//                  [--port P --client-id ID --client-token-file F]  (a running server or
//                  balancer on 127.0.0.1:P instead of one in this process; --redis then names
//                  the Redis for --redis-benchmark)
//                  [--rss-pid PID,...]   (sample these processes' resident memory every
//                  100 ms; with no --port, this process's)
//                  [--help]

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BackendServer.h"
#include "Secrets.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

struct Samples {
  std::vector<double> ms;
  void Add(double v) { ms.push_back(v); }
  double Pct(double p) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
  }
};

struct PlayerResult {
  Samples save, post, query, read;
  int errors = 0;
  int orderFaults = 0;
  int64_t lastSeq = 0;
  std::string objectPath, session;
};

// redis-benchmark ZADD with `clients` connections for `seconds` (the players' time): rounds
// of 20000 requests, each reported by redis-benchmark, until `timeout` ends it with the
// players. The rate over the finished rounds; 0 when none finished.
double RunRedisBenchmark(const std::string& host, int port, int clients, int seconds) {
  std::string cmd = "timeout -s INT " + std::to_string(seconds) + " redis-benchmark -h " + host +
                    " -p " + std::to_string(port) + " -c " + std::to_string(clients) +
                    " -n 20000 -l -q -t zadd 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  char buf[512];
  std::string out;
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  // Each round ends with "ZADD: 123456.79 requests per second, p50=..."; rounds are equal,
  // so the overall rate is the harmonic mean.
  double inverse = 0;
  int rounds = 0;
  for (size_t at = out.find("ZADD: "); at != std::string::npos; at = out.find("ZADD: ", at + 1)) {
    double rate = std::atof(out.c_str() + at + 6);
    if (rate <= 0) continue;
    inverse += 1 / rate;
    ++rounds;
  }
  return rounds == 0 ? 0 : rounds / inverse;
}

// Nanoseconds the calling thread has spent runnable but waiting for a CPU, from
// /proc/thread-self/schedstat (0 when the kernel does not keep it).
int64_t WaitedForCpuNs() {
  std::ifstream in("/proc/thread-self/schedstat");
  int64_t ran = 0, waited = 0;
  in >> ran >> waited;
  return in ? waited : 0;
}

// Resident memory of `pid` in MB, from /proc (0 when it is gone).
double RssMb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// The peak of the processes' summed resident memory, sampled every 100 ms until stopped.
struct RssSampler {
  std::vector<int> pids;
  std::atomic<bool> stop{false};
  double peakMb = 0, firstMb = 0;
  std::thread thread;
  void Start() {
    if (pids.empty()) return;
    thread = std::thread([this] {
      for (bool first = true; !stop; first = false) {
        double mb = 0;
        for (int p : pids) mb += RssMb(p);
        if (first) firstMb = mb;
        peakMb = std::max(peakMb, mb);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  void Stop() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// Slow clients on one thread: each sends the next byte of its request a second after the
// last; the even ones trickle the headers, the odd ones send whole headers and trickle a body.
// When the server closes one (its deadline), it connects again and starts over.
struct SlowClients {
  struct Client {
    int fd = -1;
    size_t sent = 0;
    Clock::time_point next;
  };
  int port = 0;
  std::vector<Client> clients;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> closedByServer{0}, bytes{0};
  std::thread thread;

  void Start(int p, int count) {
    port = p;
    clients.resize(static_cast<size_t>(count));
    if (count == 0) return;
    thread = std::thread([this] { Run(); });
  }
  void Run() {
    const std::string head =
        "POST /v1/sessions HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Client-Id: slow\r\n"
        "Content-Type: application/json\r\n";
    const std::string slowHead = head + "Content-Length: 4096\r\n\r\n" + std::string(4096, ' ');
    auto start = Clock::now();
    for (size_t i = 0; i < clients.size(); ++i)  // spread over the first second
      clients[i].next = start + std::chrono::milliseconds(1000 * i / clients.size());
    char buf[4096];
    while (!stop) {
      auto now = Clock::now();
      for (size_t i = 0; i < clients.size(); ++i) {
        Client& c = clients[i];
        if (c.fd >= 0) {  // closed by the server? (answers, if any, are dropped)
          ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            close(c.fd);
            c.fd = -1;
            ++closedByServer;
          }
        }
        if (now < c.next) continue;
        c.next = now + std::chrono::seconds(1);
        if (c.fd < 0) {
          c.fd = Connect(port);
          c.sent = 0;
          continue;
        }
        // The body ones send their headers at once, then a byte a second.
        const std::string& text = slowHead;
        size_t count = (i % 2 == 1 && c.sent == 0) ? head.size() + 24 : 1;
        if (c.sent + count > text.size()) count = 0;
        if (count > 0) {
          ssize_t n = send(c.fd, text.data() + c.sent, count, MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n > 0) {
            c.sent += static_cast<size_t>(n);
            bytes += n;
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto& c : clients)
      if (c.fd >= 0) close(c.fd);
  }
  void Stop() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

void RaiseFileLimit() {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

// The child's side of --idle: opens `count` connections to the port, asks one /healthz on each,
// prints how many were answered and holds them all until its standard input closes.
int HoldIdle(int port, int count) {
  RaiseFileLimit();
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) break;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
      close(fd);
      break;
    }
    fds.push_back(fd);
  }
  int answered = 0;
  char buf[4096];
  for (int fd : fds) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) == 1 && recv(fd, buf, sizeof buf, 0) > 12 &&
        std::string_view(buf + 9, 3) == "200")
      ++answered;
  }
  std::printf("%d\n", answered);
  std::fflush(stdout);
  while (read(0, buf, sizeof buf) > 0) {
  }
  for (int fd : fds) close(fd);
  return 0;
}

// --idle: this tool again as a child process (its own file limit) holding the connections.
struct IdleHolder {
  pid_t pid = -1;
  int toChild = -1;
  int held = 0;

  bool Start(int port, int count) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string p = std::to_string(port), n = std::to_string(count);
    char self[] = "/proc/self/exe", flag[] = "--hold-idle";
    char* args[] = {self, flag, p.data(), n.data(), nullptr};
    int rc = posix_spawn(&pid, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toChild = in[1];
    if (rc != 0) {
      close(out[0]);
      return false;
    }
    FILE* f = fdopen(out[0], "r");
    if (!f || std::fscanf(f, "%d", &held) != 1) held = 0;
    if (f) std::fclose(f);
    return true;
  }
  void Stop() {
    if (toChild >= 0) close(toChild);
    if (pid > 0) waitpid(pid, nullptr, 0);
    pid = -1;
    toChild = -1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--hold-idle")
    return HoldIdle(std::atoi(argv[2]), std::atoi(argv[3]));
  int players = 64, seconds = 10, redisConnections = sbs::ServerSettings().redisConnections,
      paceMs = 0, idle = 0, ioThreads = 0;
  int slow = 0, targetPort = 0;
  std::string postgres, redis, clientId, tokenFile, rssPids;
  bool redisBenchmark = false, benchmarkBeside = false, postsOnly = false;
  const char* usage =
      "usage: soulblast-load [--players N] [--seconds S] [--postgres C --redis H:P] "
      "[--redis-connections N] [--redis-benchmark] [--redis-benchmark-beside] [--pace-ms MS] "
      "[--posts-only] [--idle N] [--slow N] [--io-threads N] [--port P --client-id ID "
      "--client-token-file F] [--rss-pid PID,...] [--help]\n";
  const char* help =
      "Simulated players against a soulblast server: each logs in, reads its user and profile,\n"
      "then per run saves the profile, posts a score and every third run reads the board.\n"
      "At the end it checks that no acknowledged save was lost or reordered.\n"
      "  --players N              players at once (64; at most 2000)\n"
      "  --seconds S              how long (10; at most 300)\n"
      "  --port P --client-id ID --client-token-file F\n"
      "                           a running server or balancer on 127.0.0.1:P; without these\n"
      "                           a server in this process (SQLite in a temporary folder)\n"
      "  --postgres C --redis H:P the in-process server in cluster mode on these\n"
      "  --redis-connections N    its pipelined Redis connections (8, the server's default)\n"
      "  --redis-benchmark        redis-benchmark ZADD alone on that Redis for 5 s before\n"
      "  --redis-benchmark-beside and beside the players for their whole time\n"
      "  --pace-ms MS             each player starts a run this often (0: back to back)\n"
      "  --posts-only             each run is a score post alone\n"
      "  --idle N                 kept-alive connections held open meanwhile (at most 20000)\n"
      "  --slow N                 slow clients meanwhile, trickling headers or a body\n"
      "  --io-threads N           the in-process server's I/O threads (0: its default)\n"
      "  --rss-pid PID,...        sample these processes' resident memory every 100 ms\n"
      "  --help                   this text\n"
      "Exit status 0 when every request was answered and no save was lost or reordered.\n";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--slow" && i + 1 < argc)
      slow = std::atoi(argv[++i]);
    else if (a == "--port" && i + 1 < argc)
      targetPort = std::atoi(argv[++i]);
    else if (a == "--client-id" && i + 1 < argc)
      clientId = argv[++i];
    else if (a == "--client-token-file" && i + 1 < argc)
      tokenFile = argv[++i];
    else if (a == "--rss-pid" && i + 1 < argc)
      rssPids = argv[++i];
    else if (a == "--posts-only")
      postsOnly = true;
    else if (a == "--io-threads" && i + 1 < argc)
      ioThreads = std::atoi(argv[++i]);
    else if (a == "--pace-ms" && i + 1 < argc)
      paceMs = std::atoi(argv[++i]);
    else if (a == "--idle" && i + 1 < argc)
      idle = std::atoi(argv[++i]);
    else if (a == "--players" && i + 1 < argc)
      players = std::atoi(argv[++i]);
    else if (a == "--seconds" && i + 1 < argc)
      seconds = std::atoi(argv[++i]);
    else if (a == "--redis-connections" && i + 1 < argc)
      redisConnections = std::atoi(argv[++i]);
    else if (a == "--postgres" && i + 1 < argc)
      postgres = argv[++i];
    else if (a == "--redis" && i + 1 < argc)
      redis = argv[++i];
    else if (a == "--redis-benchmark")
      redisBenchmark = true;
    else if (a == "--redis-benchmark-beside")
      redisBenchmark = benchmarkBeside = true;
    else if (a == "--help" || a == "-h") {
      std::cout << usage << help;
      return 0;
    } else {
      std::cerr << usage;
      return 2;
    }
  }
  players = std::clamp(players, 1, 2000);
  seconds = std::clamp(seconds, 1, 300);
  paceMs = std::clamp(paceMs, 0, 60000);
  idle = std::clamp(idle, 0, 20000);
  slow = std::clamp(slow, 0, 2000);
  const bool external = targetPort > 0;
  if (external && (clientId.empty() || tokenFile.empty())) {
    std::cerr << "--port needs --client-id and --client-token-file\n";
    return 2;
  }
  RaiseFileLimit();

  auto dir = std::filesystem::temp_directory_path() /
             ("sb-load-" + sbs::Secrets::RandomToken().substr(0, 10));
  sbs::ServerSettings s;
  s.port = 0;
  s.threads = std::clamp(ioThreads, 0, 256);
  s.workers = std::min(64, players + 16);
  // All players and idle connections come from this machine's one address; the idle ones stay
  // open for the whole run.
  s.maxConnectionsPerAddress = players + idle + 64;
  s.idleTimeoutSeconds = 600;
  s.sqlitePath = (dir / "server.db").string();
  s.scoreBurst = 1e9;  // the limit is not what is measured
  s.scorePostsPerSecond = 1e9;
  std::string redisHost = "127.0.0.1";
  int redisPort = 6379;
  if (!postgres.empty() || !redis.empty()) {
    s.storage = "cluster";
    s.postgres = postgres;
    redisHost = redis.substr(0, redis.find(':'));
    redisPort = std::atoi(redis.substr(redis.find(':') + 1).c_str());
    s.redisHost = redisHost;
    s.redisPort = redisPort;
    s.storeConnections = std::min(64, players);
    s.redisConnections = std::clamp(redisConnections, 1, 64);
  }
  std::string appId = "load" + sbs::Secrets::RandomToken().substr(0, 8);
  std::string appToken = sbs::Secrets::RandomToken();
  if (external) {
    appId = clientId;
    std::ifstream in(tokenFile);
    std::getline(in, appToken);
    if (appToken.empty()) {
      std::cerr << tokenFile << ": no client token\n";
      return 2;
    }
  }
  s.apps = {{appId, sbs::Secrets::Sha256Hex(appToken)}};
  sbs::BackendServer server(s, std::cerr, {}, true);
  if (!external && !server.Start()) return 1;
  int port = external ? targetPort : server.Port();
  RssSampler rss;
  if (!rssPids.empty()) {
    for (size_t at = 0; at < rssPids.size();) {
      size_t comma = rssPids.find(',', at);
      rss.pids.push_back(std::atoi(rssPids.substr(at, comma - at).c_str()));
      at = comma == std::string::npos ? rssPids.size() : comma + 1;
    }
  } else if (!external) {
    rss.pids.push_back(getpid());
  }
  rss.Start();
  IdleHolder holder;
  if (idle > 0 && !holder.Start(port, idle)) {
    std::cerr << "the idle connections cannot be opened\n";
    return 1;
  }

  // Players of earlier runs stay in a running server's store: each run has players of its own.
  const std::string runTag = "load-" + sbs::Secrets::RandomToken().substr(0, 8);
  std::vector<PlayerResult> results(static_cast<size_t>(players));
  std::atomic<int64_t> posts{0};
  // How long the players' threads waited for a CPU: when this tool shares its CPUs, its own
  // waiting holds back every request.
  std::atomic<int64_t> playersWaitedNs{0};
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  auto player = [&](int index) {
    pthread_setname_np(pthread_self(),
                       "sb-player");  // tells the players from the server in a profile
    struct CountWaiting {
      std::atomic<int64_t>& into;
      ~CountWaiting() { into += WaitedForCpuNs(); }
    } countWaiting{playersWaitedNs};
    PlayerResult& r = results[static_cast<size_t>(index)];
    httplib::Client c("127.0.0.1", port);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    c.set_read_timeout(10, 0);
    httplib::Headers h{{"X-Client-Id", appId}, {"X-Client-Token", appToken}};
    auto call = [&](Samples* into, const std::string& method, const std::string& path,
                    const json& body) -> std::optional<json> {
      auto t0 = Clock::now();
      httplib::Result res = method == "GET" ? c.Get(path.c_str(), h)
                            : method == "POST"
                                ? c.Post(path.c_str(), h, body.dump(), "application/json")
                                : c.Patch(path.c_str(), h, body.dump(), "application/json");
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (into) into->Add(ms);
      if (!res || res->status < 200 || res->status > 299) {
        ++r.errors;
        return std::nullopt;
      }
      return json::parse(res->body, nullptr, false);
    };
    std::string uid = runTag + "-player-" + std::to_string(index);
    // The listen queue is short: 64 players connecting at once may be turned away; try again.
    std::optional<json> login;
    for (int attempt = 0; attempt < 20 && !login; ++attempt) {
      login = call(nullptr, "POST", "/v1/sessions",
                   {{"unionId", uid}, {"displayName", uid}, {"accountToken", "acct-" + uid}});
      if (!login) {
        --r.errors;  // counted below if every attempt fails
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * (attempt + 1)));
      }
    }
    if (!login) {
      ++r.errors;
      return;
    }
    h.emplace("Authorization", "Bearer " + (*login)["session"].get<std::string>());
    call(&r.read, "GET", "/v1/users/me", json());
    auto made = call(nullptr, "POST", "/v1/objects/PlayerData",
                     {{"keys", {{"nickname", {{"type", "string"}, {"value", uid}}}}}});
    if (!made) return;
    r.objectPath = "/v1/objects/PlayerData/" + (*made)["id"].get<std::string>();
    r.session = (*login)["session"];
    // The game posts for its user's id, as here.
    const std::string postPath = "/v1/leaderboards/DailyScore/users/" +
                                 (*login)["user"]["id"].get<std::string>() + "/scores";
    int64_t version = 1;
    // Paced players spread their runs' starts evenly over one pace.
    auto nextRun = Clock::now() + std::chrono::milliseconds(paceMs) * index / players;
    for (int64_t run = 1; Clock::now() < deadline; ++run) {
      if (paceMs > 0) {
        std::this_thread::sleep_until(nextRun);
        nextRun += std::chrono::milliseconds(paceMs);
        if (Clock::now() >= deadline) break;
      }
      json post{{"value", static_cast<double>(run % 1000) / 100.0},
                {"requestId", uid + "-" + std::to_string(run)}};
      if (postsOnly) {
        if (call(&r.post, "POST", postPath, post)) ++posts;
        continue;
      }
      auto got = run == 1 ? call(&r.read, "GET", r.objectPath, json()) : std::nullopt;
      (void)got;
      json save{{"keys",
                 {{"Seq", {{"type", "int32"}, {"value", run}}},
                  {"Money", {{"type", "string"}, {"value", std::to_string(run * 37)}}}}},
                {"version", version}};
      if (auto a = call(&r.save, "PATCH", r.objectPath, save)) {
        int64_t v = (*a)["version"];
        if (v != version + 1) ++r.orderFaults;
        version = v;
        r.lastSeq = run;
      }
      if (call(&r.post, "POST", postPath, post)) ++posts;
      if (run % 3 == 0)
        call(&r.query, "GET", "/v1/leaderboards/DailyScore?limit=13&keys=username", json());
    }
  };

  // The same benchmark alone first, for comparison with the rate beside the players.
  double zaddAlone = 0;
  if (redisBenchmark && s.storage == "cluster")
    zaddAlone = RunRedisBenchmark(redisHost, redisPort, 64, std::min(seconds, 5));
  deadline = Clock::now() + std::chrono::seconds(seconds);
  double zaddPerSecond = 0;
  std::thread bench;
  if (benchmarkBeside && s.storage == "cluster")
    bench =
        std::thread([&] { zaddPerSecond = RunRedisBenchmark(redisHost, redisPort, 64, seconds); });
  SlowClients slowClients;
  slowClients.Start(port, slow);
  auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < players; ++i) threads.emplace_back(player, i);
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  if (bench.joinable()) bench.join();
  slowClients.Stop();
  size_t openAtEnd = server.Connections();

  // Every player's stored profile holds its last acknowledged save.
  int lost = 0, errors = 0, orderFaults = 0;
  Samples save, post, query, read;
  httplib::Client check("127.0.0.1", port);
  for (auto& r : results) {
    errors += r.errors;
    orderFaults += r.orderFaults;
    std::pair<Samples*, Samples*> pairs[] = {
        {&save, &r.save}, {&post, &r.post}, {&query, &r.query}, {&read, &r.read}};
    for (auto& [all, one] : pairs) all->ms.insert(all->ms.end(), one->ms.begin(), one->ms.end());
    if (r.objectPath.empty()) {
      ++lost;
      continue;
    }
    if (postsOnly) continue;  // nothing was saved
    httplib::Headers h{{"X-Client-Id", appId},
                       {"X-Client-Token", appToken},
                       {"Authorization", "Bearer " + r.session}};
    auto res = check.Get(r.objectPath.c_str(), h);
    json j = res ? json::parse(res->body, nullptr, false) : json();
    if (!j.is_object() || !j.contains("keys") || !j["keys"].contains("Seq") ||
        j["keys"]["Seq"]["value"].get<int64_t>() != r.lastSeq)
      ++lost;
  }
  holder.Stop();
  rss.Stop();
  server.Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);

  double postRate = static_cast<double>(posts.load()) / elapsed;
  if (external)
    std::printf("the server on 127.0.0.1:%d, ", port);
  else
    std::printf("an in-process server, %d I/O threads, %d workers, ", s.IoThreads(), s.workers);
  std::string pace = paceMs > 0 ? ", a run every " + std::to_string(paceMs) + " ms" : "";
  std::printf("storage %s, %d players%s%s, %.1f s\n",
              external ? "of the server" : s.storage.c_str(), players, pace.c_str(),
              postsOnly ? " (score posts only)" : "", elapsed);
  if (idle > 0 && !external)
    std::printf(
        "idle kept-alive connections: %d asked, %d answered and held; %zu open at the "
        "players' end\n",
        idle, holder.held, openAtEnd);
  else if (idle > 0)
    std::printf("idle kept-alive connections: %d asked, %d answered and held\n", idle, holder.held);
  std::printf("score posts: %.0f/s  p50 %.2f ms  p99 %.2f ms\n", postRate, post.Pct(0.5),
              post.Pct(0.99));
  std::printf("profile saves: %zu  p50 %.2f ms  p99 %.2f ms\n", save.ms.size(), save.Pct(0.5),
              save.Pct(0.99));
  std::printf("board queries: %zu  p50 %.2f ms  p99 %.2f ms\n", query.ms.size(), query.Pct(0.5),
              query.Pct(0.99));
  std::printf("start-up reads: %zu  p99 %.2f ms\n", read.ms.size(), read.Pct(0.99));
  {
    Samples all;
    for (Samples* one : {&save, &post, &query, &read})
      all.ms.insert(all.ms.end(), one->ms.begin(), one->ms.end());
    size_t late = static_cast<size_t>(
        std::count_if(all.ms.begin(), all.ms.end(), [](double ms) { return ms > 1000; }));
    std::printf("all player requests: %zu  p99 %.2f ms  max %.2f ms  over 1 s: %zu\n",
                all.ms.size(), all.Pct(0.99), all.Pct(1.0), late);
  }
  if (slow > 0)
    std::printf("slow clients: %d, closed by the server %lld times (%lld bytes sent)\n", slow,
                static_cast<long long>(slowClients.closedByServer.load()),
                static_cast<long long>(slowClients.bytes.load()));
  if (!rss.pids.empty())
    std::printf("resident memory of %s: %.1f MB at the start, %.1f MB at the peak\n",
                external ? "the server processes" : "this process (server and players)",
                rss.firstMb, rss.peakMb);
  std::printf("player threads waiting for a CPU, on average: %.2f\n",
              static_cast<double>(playersWaitedNs.load()) / 1e9 / elapsed);
  std::printf("errors %d, lost saves %d, reordered saves %d\n", errors, lost, orderFaults);
  if (zaddPerSecond > 0)
    std::printf("redis-benchmark ZADD alongside: %.0f/s; score posts reach %.1f %% of it\n",
                zaddPerSecond, 100.0 * postRate / zaddPerSecond);
  if (zaddAlone > 0)
    std::printf("redis-benchmark ZADD alone before: %.0f/s; score posts reach %.1f %% of it\n",
                zaddAlone, 100.0 * postRate / zaddAlone);
  return errors == 0 && lost == 0 && orderFaults == 0 && holder.held == idle ? 0 : 1;
}
