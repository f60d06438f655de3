// Two servers on one PostgreSQL and one Redis, as behind a load balancer: whatever one of them
// changes (saves, posts, log-outs, the limits' counts) the other sees at once, and a session
// ends on both when it expires.

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "ServerFixture.h"

namespace sbtest {
namespace {

class ClusterTest : public ServerTest {
 protected:
  // A second server with the first one's settings, clock and storage.
  void StartSecond() {
    second =
        std::make_unique<sbs::BackendServer>(settings, secondLogs, [this] { return now.load(); });
    ASSERT_TRUE(second->Start()) << secondLogs.str();
    secondClient = std::make_unique<httplib::Client>("127.0.0.1", second->Port());
    secondClient->set_read_timeout(10, 0);
  }
  void TearDown() override {
    if (second) second->Stop();
    ServerTest::TearDown();
  }
  // Call on the second server.
  Reply On2(const std::string& method, const std::string& path, const json& body,
            const std::string& session) {
    std::swap(client, secondClient);
    Reply r = Call(method, path, body.is_null() ? "" : body.dump(), session);
    std::swap(client, secondClient);
    return r;
  }
  Reply On1(const std::string& method, const std::string& path, const json& body,
            const std::string& session) {
    return Call(method, path, body.is_null() ? "" : body.dump(), session);
  }
  Reply Post(bool onSecond, const std::string& session, double value, const std::string& rid) {
    json body{{"value", value}, {"requestId", rid}};
    const std::string path = "/v1/leaderboards/DailyScore/users/me/scores";
    return onSecond ? On2("POST", path, body, session) : On1("POST", path, body, session);
  }

  std::ostringstream secondLogs;
  std::unique_ptr<sbs::BackendServer> second;
  std::unique_ptr<httplib::Client> secondClient;
};

TEST_P(ClusterTest, WhatOneServerSavesAndPostsTheOtherReadsBack) {
  ASSERT_NO_FATAL_FAILURE(StartSecond());
  Player p = Login("both-servers");  // on the first
  ASSERT_FALSE(p.session.empty());

  // On the second: the profile made and saved, a user key set, a score posted.
  json made{{"id", std::string(32, 'c')}, {"keys", {{"Money", Str("10")}}}};
  ASSERT_EQ(On2("POST", "/v1/objects/PlayerData", made, p.session).status, 201);
  const std::string path = "/v1/objects/PlayerData/" + std::string(32, 'c');
  Reply saved = On2("PATCH", path, {{"keys", {{"Money", Str("25")}}}, {"version", 1}}, p.session);
  ASSERT_EQ(saved.status, 200) << saved.body.dump();
  EXPECT_EQ(saved.body["version"], 2);
  ASSERT_EQ(On2("PATCH", "/v1/users/me", {{"keys", {{"username", Str("乙")}}}}, p.session).status,
            200);
  ASSERT_EQ(Post(true, p.session, 777, "cluster-post-1").status, 200);

  // On the first: all of it, and a save on the version it last saw is refused.
  Reply got = On1("GET", path, nullptr, p.session);
  ASSERT_EQ(got.status, 200);
  EXPECT_EQ(got.body["version"], 2);
  EXPECT_EQ(got.body["keys"]["Money"]["value"], "25");
  EXPECT_EQ(On1("GET", "/v1/users/me", nullptr, p.session).body["keys"]["username"]["value"], "乙");
  Reply top = On1("GET", "/v1/leaderboards/DailyScore?keys=username", nullptr, p.session);
  ASSERT_EQ(top.body["rows"].size(), 1u);
  EXPECT_EQ(top.body["rows"][0]["value"], 777);
  EXPECT_EQ(top.body["rows"][0]["userKeys"]["username"]["value"], "乙");
  Reply stale = On1("PATCH", path, {{"keys", {{"Money", Str("11")}}}, {"version", 1}}, p.session);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body["version"], 2);
  // A retried post on the first server is answered as the second answered it.
  Reply again = Post(false, p.session, 5, "cluster-post-1");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body["value"], 777);
}

TEST_P(ClusterTest, ALogOutOnOneServerIsRefusedOnTheOther) {
  ASSERT_NO_FATAL_FAILURE(StartSecond());
  Player p = Login("log-out-here");
  ASSERT_EQ(On2("GET", "/v1/users/me", nullptr, p.session).status, 200);
  ASSERT_EQ(Post(true, p.session, 1, "before-log-out").status, 200);
  ASSERT_EQ(On1("DELETE", "/v1/sessions/current", nullptr, p.session).status, 200);
  EXPECT_EQ(On2("GET", "/v1/users/me", nullptr, p.session).status, 401);
  EXPECT_EQ(Post(true, p.session, 2, "after-log-out").status, 401);
  EXPECT_EQ(On2("POST", "/v1/objects/PlayerData", json{{"keys", json::object()}}, p.session).status,
            401);

  // A refresh on the second ends the old session on the first as well.
  Player q = Login("refresh-there");
  Reply fresh = On2("POST", "/v1/sessions/refresh", nullptr, q.session);
  ASSERT_EQ(fresh.status, 200);
  EXPECT_EQ(On1("GET", "/v1/users/me", nullptr, q.session).status, 401);
  EXPECT_EQ(Post(false, q.session, 3, "old-session-post").status, 401);
  EXPECT_EQ(On1("GET", "/v1/users/me", nullptr, fresh.body["session"]).status, 200);
}

TEST_P(ClusterTest, AnExpiredSessionIsRefusedByBoth) {
  StartServer([](sbs::ServerSettings& s) { s.sessionSeconds = 600; });
  ASSERT_NO_FATAL_FAILURE(StartSecond());
  Player p = Login("expires");
  ASSERT_EQ(Post(true, p.session, 1, "while-valid").status, 200);
  now += 599 * 1000;
  EXPECT_EQ(On2("GET", "/v1/users/me", nullptr, p.session).status, 200);
  now += 2 * 1000;
  for (bool onSecond : {false, true}) {
    SCOPED_TRACE(onSecond ? "second server" : "first server");
    Reply me = onSecond ? On2("GET", "/v1/users/me", nullptr, p.session)
                        : On1("GET", "/v1/users/me", nullptr, p.session);
    EXPECT_EQ(me.status, 401);
    EXPECT_EQ(Post(onSecond, p.session, 9, std::string("expired-") + (onSecond ? "2" : "1")).status,
              401);
  }
}

TEST_P(ClusterTest, PerAddressLimitsCountOnAllServersTogether) {
  StartServer([](sbs::ServerSettings& s) {
    s.loginsPerMinute = 4;
    s.newUsersPerMinute = 2;
  });
  ASSERT_NO_FATAL_FAILURE(StartSecond());
  auto login = [&](bool onSecond, const std::string& unionId) {
    json body{{"unionId", unionId}, {"displayName", "玩家"}, {"accountToken", "acct-" + unionId}};
    return onSecond ? On2("POST", "/v1/sessions", body, "") : On1("POST", "/v1/sessions", body, "");
  };
  EXPECT_EQ(login(false, "limit-a").status, 200);
  EXPECT_EQ(login(true, "limit-b").status, 200);
  EXPECT_EQ(login(false, "limit-c").status, 429);  // a third new user, on either server
  EXPECT_EQ(login(true, "limit-a").status, 200);   // the fourth login
  Reply fourth = login(false, "limit-b");
  EXPECT_EQ(fourth.status, 429);
  EXPECT_EQ(fourth.body["error"], "rate_limited");
  now += 60 * 1000;
  EXPECT_EQ(login(true, "limit-c").status, 200);
}

// Creates of one player that arrive at once on both servers never pass the player's quota of
// objects together.
TEST_P(ClusterTest, TheObjectQuotaHoldsForCreatesAtOnceOnBothServers) {
  StartServer([](sbs::ServerSettings& s) { s.objectsPerPlayer = 3; });
  ASSERT_NO_FATAL_FAILURE(StartSecond());
  Player p = Login("many-creates");
  constexpr int kCreates = 24;
  std::atomic<int> created{0}, refused{0}, other{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kCreates; ++i)
    threads.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", i % 2 ? second->Port() : server->Port());
      httplib::Headers h{{"X-Client-Id", appId},
                         {"X-Client-Token", appToken},
                         {"Authorization", "Bearer " + p.session}};
      char id[33];
      std::snprintf(id, sizeof id, "%032x", i + 1);
      auto r = c.Post("/v1/objects/PlayerData", h, json{{"id", id}}.dump(), "application/json");
      int status = r ? r->status : 0;
      (status == 201 ? created : status == 429 ? refused : other)++;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(created.load(), 3);
  EXPECT_EQ(refused.load(), kCreates - 3);
  EXPECT_EQ(other.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Storage, ClusterTest, ::testing::Values("cluster"), ModeName);

}  // namespace
}  // namespace sbtest
