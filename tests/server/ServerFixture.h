/*
 * Runs an HTTP server inside the test process and talks to it as a client would. SetUp calls
 * StartServer, which builds the settings, starts the server and points the client at the port it
 * got; Login, Call and Send then turn HTTP exchanges into Reply values. The app ids, tokens,
 * folder and clock belong to the fixture and outlive a single server, so a test can call
 * StartServer again with other settings and keep the same apps and database path.
 */
#pragma once
// Starts soulblast-server in-process on 127.0.0.1 with a free port, a throw-away folder and a
// clock the test moves. The parameter picks the storage: "sqlite" always; "cluster" when
// SB_TEST_POSTGRES (a libpq connection string) and SB_TEST_REDIS (host:port) are set, else
// those cases are skipped. Every test uses an app of its own, so cluster data never mixes.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "BackendServer.h"
#include "Secrets.h"
#include "platform/task.h"
#include "support/Await.h"
#include "support/TempDir.h"

namespace sbtest {

using nlohmann::json;

struct Reply {
  int status = 0;  // 0: no answer
  // Null when there was no answer, a discarded value when the answer was not JSON.
  json body;
};

struct Player {
  std::string session, id;
};

class ServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    StartServer([](sbs::ServerSettings&) {});
  }
  void TearDown() override {
    // The pointer is null when the first start was skipped for missing cluster variables.
    if (server) server->Stop();
  }

  // (Re)starts with `tweak` applied to the settings.
  template <class F>
  void StartServer(F tweak) {
    // The old server goes before the new one is built, since both use the same server.db.
    if (server) server->Stop();
    server.reset();
    sbs::ServerSettings s;
    s.port = 0;
    s.threads = 16;
    s.utcOffsetMinutes = 480;
    // Made on the first start only, so a restarted server knows the same apps.
    if (appId.empty()) {
      appId = "app" + sbs::Secrets::RandomToken().substr(0, 12);
      appToken = sbs::Secrets::RandomToken();
      otherAppId = appId + "b";
      otherAppToken = sbs::Secrets::RandomToken();
    }
    s.sqlitePath = (dir / "server.db").string();
    if (GetParam() == "cluster") {
      const char* pg = std::getenv("SB_TEST_POSTGRES");
      const char* redis = std::getenv("SB_TEST_REDIS");
      if (!pg || !redis) GTEST_SKIP() << "SB_TEST_POSTGRES / SB_TEST_REDIS not set";
      s.storage = "cluster";
      s.postgres = pg;
      std::string r = redis;
      // "localhost:6379" gives the host "localhost" and the port 6379.
      s.redisHost = r.substr(0, r.find(':'));
      s.redisPort = std::atoi(r.substr(r.find(':') + 1).c_str());
    }
    s.apps = {{appId, sbs::Secrets::Sha256Hex(appToken)},
              {otherAppId, sbs::Secrets::Sha256Hex(otherAppToken)}};
    // Runs last, so it can override the values set above.
    tweak(s);
    settings = s;
    // The clock reads the fixture's now on each call, so storing to it moves the server's time.
    server = std::make_unique<sbs::BackendServer>(s, logs, [this] { return now.load(); });
    ASSERT_TRUE(server->Start()) << logs.str();
    // Port 0 lets the system choose, so the real port is known only after Start.
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    client->set_read_timeout(10, 0);
  }

  Reply Call(const std::string& method, const std::string& path, const std::string& body = "",
             const std::string& session = "", const std::string& app = "",
             const std::string& token = "") {
    // With app empty the token argument is ignored; to send a wrong token, name the app as well.
    httplib::Headers h{{"X-Client-Id", app.empty() ? appId : app},
                       {"X-Client-Token", app.empty() ? appToken : token}};
    if (!session.empty()) h.emplace("Authorization", "Bearer " + session);
    // A method other than GET, POST and PATCH goes out as DELETE, without the body.
    httplib::Result r = method == "GET"    ? client->Get(path.c_str(), h)
                        : method == "POST" ? client->Post(path.c_str(), h, body, "application/json")
                        : method == "PATCH"
                            ? client->Patch(path.c_str(), h, body, "application/json")
                            : client->Delete(path.c_str(), h);
    if (!r) return {};
    return {r->status, json::parse(r->body, nullptr, false)};
  }
  Reply Send(const std::string& method, const std::string& path, const json& body,
             const std::string& session) {
    return Call(method, path, body.dump(), session);
  }

  Player Login(const std::string& unionId, const std::string& name = "玩家",
               const std::string& accountToken = "") {
    json body{{"unionId", unionId},
              {"displayName", name},
              {"accountToken", accountToken.empty() ? "acct-" + unionId : accountToken}};
    Reply r = Call("POST", "/v1/sessions", body.dump());
    // EXPECT and not ASSERT, because a fatal assertion can't return a value. A failed login yields
    // two empty strings.
    EXPECT_EQ(r.status, 200) << r.body.dump();
    if (r.status != 200) return {};
    return {r.body["session"], r.body["user"]["id"]};
  }

  static json Str(const std::string& v) { return {{"type", "string"}, {"value", v}}; }
  static json Int(int64_t v) { return {{"type", "int32"}, {"value", v}}; }

  static int64_t RealNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  std::atomic<int64_t> now{RealNowMs()};
  TempDir tempDir;  // removed after the server is gone (members go in reverse order)
  // Initialised from tempDir, so it must be declared after it.
  const std::filesystem::path dir = tempDir.path;
  std::string appId, appToken, otherAppId, otherAppToken;
  std::ostringstream logs;
  sbs::ServerSettings settings;  // the running server's
  std::unique_ptr<sbs::BackendServer> server;
  std::unique_ptr<httplib::Client> client;
};

inline std::string ModeName(const ::testing::TestParamInfo<std::string>& p) {
  return p.param;
}

}  // namespace sbtest
