// The server's HTTP transport on its own, with a handler of the test's: many kept-alive
// connections at once, deadlines for slow clients, limits on headers and bodies, the cap per
// address, and a Stop that answers the requests in flight whatever the other clients do.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HttpServer.h"
#include "RawClient.h"

namespace sbtest {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string Get(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

class TransportTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (server) server->Stop();
  }

  // The server with `tweak` applied to the settings. Its handler answers {"path", "bytes"};
  // "/slow" takes `slowMs` first, "/big" answers 32 MB.
  template <class F>
  void Start(F tweak) {
    settings.port = 0;
    settings.threads = 2;
    settings.workers = 4;
    tweak(settings);
    server = std::make_unique<sbs::HttpServer>(
        settings,
        [this](sbs::HttpRequest& req) {
          ++calls;
          sbs::HttpResponse r;
          if (req.path == "/slow") {
            slowStarted = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
          }
          r.contentType = "application/json";
          r.body = req.path == "/big" ? std::string(32 << 20, 'x')
                                      : json{{"path", req.path}, {"bytes", req.body.size()}}.dump();
          return r;
        },
        log, metrics);
    ASSERT_TRUE(server->Listen());
    server->Start();
    port = server->Port();
  }

  // Waits (bounded) until the server counts `n` connections.
  bool ConnectionsReach(size_t n) {
    for (int i = 0; i < 400 && server->Connections() != n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server->Connections() == n;
  }

  sbs::ServerSettings settings;
  std::ostringstream logText;
  sbs::JsonLog log{logText};
  sbs::Metrics metrics;
  std::unique_ptr<sbs::HttpServer> server;
  int port = 0;
  std::atomic<int> calls{0};
  std::atomic<bool> slowStarted{false};
  int slowMs = 1500;
};

// Thousands of kept-alive connections hold no thread each: a new client is answered while they
// are open, and every one of them is still served afterwards.
TEST_F(TransportTest, ThousandsOfIdleKeepAliveConnectionsLeaveNewRequestsAnswered) {
  constexpr int kIdle = 3000;
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 2 * kIdle + 200) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2 * kIdle + 200);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur < 2 * kIdle + 200) GTEST_SKIP() << "the file limit is too low";
  Start([](sbs::ServerSettings& s) { s.maxConnectionsPerAddress = kIdle + 10; });

  std::vector<std::unique_ptr<Raw>> idle;
  for (int i = 0; i < kIdle; ++i) {
    idle.push_back(std::make_unique<Raw>(port));
    ASSERT_TRUE(idle.back()->Connected()) << i;
    ASSERT_TRUE(idle.back()->Send(Get("/first")));
  }
  for (auto& c : idle) ASSERT_EQ(c->Read().status, 200);
  EXPECT_TRUE(ConnectionsReach(kIdle));

  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(5, 0);
  auto r = client.Get("/fresh");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(json::parse(r->body)["path"], "/fresh");

  for (auto& c : idle) ASSERT_TRUE(c->Send(Get("/again")));
  int answered = 0;
  for (auto& c : idle) answered += c->Read().status == 200;
  EXPECT_EQ(answered, kIdle);
}

// Slow clients are closed at their deadline while others are answered as usual.
TEST_F(TransportTest, SlowClientsAreClosedAtTheirDeadlineWithoutDelayingOthers) {
  Start([](sbs::ServerSettings& s) {
    s.headerTimeoutSeconds = 1;
    s.idleTimeoutSeconds = 2;
    s.bodyMinBytesPerSecond = 1024;
  });
  struct Slow {
    const char* what;
    std::string first;    // sent at once
    std::string trickle;  // then one byte every 100 ms
    double lo, hi;        // when the server must close it (seconds after connecting)
  };
  const std::string request = Get("/x");
  const Slow kinds[] = {
      {"silent new connection", "", "", 0.8, 2.5},
      {"headers a byte at a time", "", request, 0.8, 2.5},
      {"headers complete but for the last line", request.substr(0, request.size() - 2), "", 0.8,
       2.5},
      {"body below the minimum rate",
       "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 100000\r\n\r\n", std::string(1000, 'b'), 0.8,
       2.5},
      {"kept alive, idle after an answer", request, "", 1.8, 3.5},
  };
  struct Conn {
    const Slow* kind;
    std::unique_ptr<Raw> raw;
    size_t sent = 0;
    double closedAt = -1;
  };
  std::vector<Conn> conns;
  auto t0 = Clock::now();
  for (const Slow& k : kinds)
    for (int i = 0; i < 10; ++i) {
      conns.push_back({&k, std::make_unique<Raw>(port)});
      ASSERT_TRUE(conns.back().raw->Send(k.first));
    }

  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(2, 0);
  int answered = 0, asked = 0;
  for (auto next = Clock::now(); SecondsSince(t0) < 5; next += std::chrono::milliseconds(100)) {
    std::this_thread::sleep_until(next);
    for (auto& c : conns) {
      if (c.closedAt >= 0) continue;
      if (c.raw->ClosedNow()) {
        c.closedAt = SecondsSince(t0);
        continue;
      }
      if (c.sent < c.kind->trickle.size()) c.raw->Send(c.kind->trickle.substr(c.sent++, 1));
    }
    ++asked;
    auto r = client.Get("/other");
    answered += r && r->status == 200;
  }
  EXPECT_EQ(answered, asked);
  for (auto& c : conns) {
    SCOPED_TRACE(c.kind->what);
    EXPECT_GE(c.closedAt, c.kind->lo);
    EXPECT_LE(c.closedAt, c.kind->hi);
  }
}

// Requests beyond the limits are refused as soon as the limit is passed, never handed on, and
// a body is never taken in beyond its limit, whatever its framing.
TEST_F(TransportTest, OversizedOrCompressedRequestsAreRefusedBeforeTheirBodyIsRead) {
  Start([](sbs::ServerSettings& s) {
    s.maxHeaderCount = 100;
    s.maxHeaderBytes = 8192;
    s.maxBodyBytes = 256 * 1024;
  });
  auto post = [](const std::string& headers) {
    return "POST /x HTTP/1.1\r\nHost: a\r\n" + headers + "\r\n";
  };
  std::string manyHeaders, chunks;
  for (int i = 0; i < 120; ++i) manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
  for (int i = 0; i < 5; ++i) chunks += "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
  struct Case {
    const char* what;
    std::string request;  // all that is sent: never a whole body
    int status;
  };
  const Case cases[] = {
      {"120 headers", "GET /x HTTP/1.1\r\nHost: a\r\n" + manyHeaders + "\r\n", 431},
      {"a 9000-byte header", post("X-Big: " + std::string(9000, 'a') + "\r\n"), 431},
      {"a declared body of 512 MB", post("Content-Length: 536870912\r\n"), 413},
      {"chunks past the limit, no last chunk", post("Transfer-Encoding: chunked\r\n") + chunks,
       413},
      {"a gzip body", post("Content-Encoding: gzip\r\nContent-Length: 100000\r\n"), 415},
      {"a gzip transfer coding", post("Transfer-Encoding: gzip, chunked\r\n"), 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raw raw(port);
    ASSERT_TRUE(raw.Send(c.request));
    Raw::Answer a = raw.Read(3000);
    EXPECT_EQ(a.status, c.status) << a.head;
    EXPECT_NE(a.head.find("connection: close"), std::string::npos) << a.head;
    if (c.status == 415) {
      EXPECT_NE(a.head.find("accept-encoding: identity"), std::string::npos) << a.head;
    }
    EXPECT_TRUE(raw.ClosedWithin(3000));
  }
  EXPECT_EQ(calls.load(), 0);

  // Within the limits both framings reach the handler whole.
  Raw chunked(port);
  ASSERT_TRUE(chunked.Send(post("Transfer-Encoding: chunked\r\n") + chunks.substr(0, 3 * 65545) +
                           "0\r\n\r\n"));
  Raw::Answer a = chunked.Read();
  ASSERT_EQ(a.status, 200) << a.head;
  EXPECT_EQ(json::parse(a.body)["bytes"], 3 * 0x10000);
  ASSERT_TRUE(chunked.Send(post("Content-Length: 262144\r\n") + std::string(262144, 'b')));
  a = chunked.Read();
  ASSERT_EQ(a.status, 200) << a.head;
  EXPECT_EQ(json::parse(a.body)["bytes"], 262144);
}

// One address holds at most the cap; the next is told 429 and closed; a freed place is taken.
TEST_F(TransportTest, OneAddressHoldsAtMostItsCapOfConnections) {
  Start([](sbs::ServerSettings& s) { s.maxConnectionsPerAddress = 3; });
  std::vector<std::unique_ptr<Raw>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<Raw>(port));
    ASSERT_TRUE(held.back()->Send(Get("/held")));
    ASSERT_EQ(held.back()->Read().status, 200);
  }
  Raw over(port);
  over.Send(Get("/over"));
  Raw::Answer a = over.Read();
  EXPECT_EQ(a.status, 429) << a.head;
  EXPECT_TRUE(over.ClosedWithin(3000));
  over.Close();
  held[0]->Close();
  ASSERT_TRUE(ConnectionsReach(2));
  Raw again(port);
  ASSERT_TRUE(again.Send(Get("/again")));
  EXPECT_EQ(again.Read().status, 200);
  for (int i = 1; i < 3; ++i) {  // the held ones are still served
    ASSERT_TRUE(held[static_cast<size_t>(i)]->Send(Get("/held")));
    EXPECT_EQ(held[static_cast<size_t>(i)]->Read().status, 200);
  }
}

// Stop: idle and slow connections close at once, the request in flight is answered (and its
// connection closed), a client that does not take its answer is closed at the stop's end, and
// Stop returns within 5 s.
TEST_F(TransportTest, StopAnswersTheRequestInFlightAndReturnsWithinFiveSeconds) {
  Start([](sbs::ServerSettings&) {});
  Raw idle(port), trickling(port), stuck(port), inFlight(port);
  ASSERT_TRUE(idle.Send(Get("/idle")));
  ASSERT_EQ(idle.Read().status, 200);
  ASSERT_TRUE(trickling.Send("GE"));
  ASSERT_TRUE(stuck.Send(Get("/big")));  // and never reads it
  ASSERT_TRUE(inFlight.Send(Get("/slow")));
  for (int i = 0; i < 200 && !slowStarted; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(slowStarted);

  auto t0 = Clock::now();
  double stoppedAfter = -1;
  std::thread stopper([&] {
    server->Stop();
    stoppedAfter = SecondsSince(t0);
  });
  EXPECT_TRUE(idle.ClosedWithin(1000));
  EXPECT_TRUE(trickling.ClosedWithin(1000));
  Raw::Answer a = inFlight.Read(5000);
  EXPECT_EQ(a.status, 200);
  EXPECT_NE(a.head.find("connection: close"), std::string::npos) << a.head;
  EXPECT_EQ(json::parse(a.body, nullptr, false)["path"], "/slow");
  EXPECT_TRUE(inFlight.ClosedWithin(1000));
  stopper.join();
  EXPECT_GT(stoppedAfter, 0);
  EXPECT_LT(stoppedAfter, 5.0);
  EXPECT_TRUE(stuck.ClosedWithin(1000));
  EXPECT_FALSE(Raw(port).Connected());  // no longer listening
}

}  // namespace
}  // namespace sbtest
