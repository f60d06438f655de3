// The request flow of the clients of soulblast-server over a scripted transport, whose answers
// come at once (as a blocking request on a worker gives them) or later (as the page's fetch
// does): retries, logging in again, a lost answer to a save, an answer the flow cannot read,
// and a client that goes while a request is out.
#include "services/ServerCloud.h"

#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>

#include "support/Await.h"

namespace {

using nlohmann::json;
using services::ServerReply;
using services::ServerRequest;

const std::string kUser = std::string(31, '0') + "1";
const std::string kObject = std::string(31, 'a') + "b";

ServerReply Reply(int status, const json& body) {
  ServerReply r;
  r.status = status;
  r.body = body.dump();
  return r;
}

json LoginAnswer(const std::string& session) {
  return {{"session", session}, {"user", {{"id", kUser}, {"keys", json::object()}}}};
}

std::string Header(const ServerRequest& r, const std::string& name) {
  for (auto& [n, v] : r.headers)
    if (n == name) return v;
  return "";
}

// Answers each request with the next of `script`; `later`: only when the test flushes.
class ScriptedTransport : public services::ServerTransport {
 public:
  using Step = std::function<ServerReply(const ServerRequest&)>;
  std::deque<Step> script;
  std::vector<ServerRequest> seen;
  std::vector<int> pauses;
  std::deque<std::function<void()>> pending;
  bool later = false;

  void Exchange(ServerRequest req, std::function<void(ServerReply)> done) override {
    seen.push_back(req);
    ServerReply r = script.empty() ? Reply(500, {{"message", "unscripted"}}) : script.front()(req);
    if (!script.empty()) script.pop_front();
    Answer([done, r] { done(r); });
  }
  void Pause(int ms, std::function<void(bool)> done) override {
    pauses.push_back(ms);
    Answer([done] { done(true); });
  }

 private:
  void Answer(std::function<void()> f) {
    if (later)
      pending.push_back(std::move(f));
    else
      f();
  }
};

// Runs calls one at a time, as the clients' queues do.
class QueuedCloud : public services::ServerCloud {
 public:
  QueuedCloud(eng::Log& log, std::unique_ptr<ScriptedTransport> t)
      : ServerCloud(
            log, eng::CloudCredentials{"app", "app-token", "http://127.0.0.1:1"},
            services::ServerCloudOptions{.timeoutMs = 100, .attempts = 3, .retryPauseMs = 10},
            std::move(t), false) {
    SetAccountTokenSource([] { return std::string("account-token"); });
  }
  ~QueuedCloud() override {
    for (auto& c : calls_) c.fail({eng::kCloudErrorClosed, "closed"});
  }
  void Pump() {
    while (!calls_.empty()) {
      if (!started_) {
        started_ = true;
        calls_.front().flow.Start();
      }
      if (!calls_.front().flow.Done()) return;
      calls_.front().flow.Rethrow();
      calls_.pop_front();
      started_ = false;
    }
  }

 private:
  void Schedule(Call call) override {
    calls_.push_back(std::move(call));
    Pump();
  }
  std::deque<Call> calls_;
  bool started_ = false;
};

class ServerCloudTest : public testing::TestWithParam<bool> {
 protected:
  ServerCloudTest() {
    log.SetEcho(false);
    auto t = std::make_unique<ScriptedTransport>();
    transport = t.get();
    transport->later = GetParam();
    cloud = std::make_unique<QueuedCloud>(log, std::move(t));
  }
  // Hands over the answers that are waiting, and whatever they lead to, until none is left.
  template <class T>
  T Finish(const eng::Async<T>& a) {
    while (!transport->pending.empty()) {
      auto f = std::move(transport->pending.front());
      transport->pending.pop_front();
      f();
      cloud->Pump();
    }
    EXPECT_TRUE(a.Ready());
    return Answer(a);
  }
  void Script(std::initializer_list<ScriptedTransport::Step> steps) {
    for (auto& s : steps) transport->script.push_back(s);
  }
  static ScriptedTransport::Step Gives(int status, json body) {
    return [status, body](const ServerRequest&) { return Reply(status, body); };
  }
  void LogIn(const std::string& session = "s1") {
    Script({Gives(200, LoginAnswer(session))});
    ASSERT_TRUE(Finish(cloud->LoginWithAccount("union-1", "玩家")).ok());
  }

  eng::Log log;
  ScriptedTransport* transport = nullptr;
  std::unique_ptr<QueuedCloud> cloud;
};

TEST_P(ServerCloudTest, AReadIsTriedAgainAfterServerFailuresWithGrowingPauses) {
  LogIn();
  Script({Gives(503, {}), Gives(502, {{"message", "bad gateway"}}), Gives(200, {{"id", kUser}})});
  auto me = Finish(cloud->CurrentUser());
  ASSERT_TRUE(me.ok()) << me.error().message;
  EXPECT_EQ(me->id, kUser);
  ASSERT_EQ(transport->seen.size(), 4u);
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(transport->seen[i].path, "/v1/users/me");
    EXPECT_EQ(Header(transport->seen[i], "Authorization"), "Bearer s1");
    EXPECT_EQ(Header(transport->seen[i], "X-Client-Id"), "app");
  }
  EXPECT_EQ(transport->pauses, (std::vector<int>{10, 20}));

  // Failing every try: the last failure is the answer.
  Script({Gives(503, {{"message", "down"}}), Gives(503, {}), Gives(503, {})});
  auto three = Finish(cloud->CurrentUser());
  EXPECT_EQ(three.error().code, eng::kCloudErrorServer);
  EXPECT_EQ(transport->pauses.size(), 4u);
}

TEST_P(ServerCloudTest, AnExpiredSessionLogsInAgainOnceWithTheAccount) {
  LogIn();
  Script({Gives(401, {{"message", "expired"}}), Gives(200, LoginAnswer("s2")),
          Gives(200, {{"id", kUser}})});
  auto me = Finish(cloud->CurrentUser());
  ASSERT_TRUE(me.ok()) << me.error().message;
  ASSERT_EQ(transport->seen.size(), 4u);
  EXPECT_EQ(transport->seen[2].path, "/v1/sessions");
  EXPECT_EQ(json::parse(*transport->seen[2].body)["accountToken"], "account-token");
  EXPECT_EQ(Header(transport->seen[3], "Authorization"), "Bearer s2");

  // Refused again after logging in again: the 401 is the answer, with no third try.
  Script({Gives(401, {{"message", "expired"}}), Gives(200, LoginAnswer("s3")),
          Gives(401, {{"message", "still expired"}})});
  auto again = Finish(cloud->CurrentUser());
  EXPECT_EQ(again.error().code, eng::kCloudErrorNotSignedIn);
  EXPECT_EQ(transport->seen.size(), 7u);
}

TEST_P(ServerCloudTest, ASaveWhoseAnswerWasLostCountsWhenTheStoredKeysAreItsOwn) {
  struct Case {
    const char* name;
    bool storedAreOurs;
    int expected;
  };
  for (const Case& c :
       {Case{"applied", true, 0}, Case{"someone else's", false, eng::kCloudErrorConflict}}) {
    SCOPED_TRACE(c.name);
    transport->seen.clear();
    LogIn();
    eng::CloudObject obj;
    obj.className = "PlayerData";
    obj.id = kObject;
    obj.Set("Level", int32_t{7});
    std::vector<ServerRequest>& seen = transport->seen;
    Script({Gives(503, {}), Gives(409, {{"message", "version"}}), [&seen, c](const ServerRequest&) {
              json keys = json::parse(*seen[1].body)["keys"];  // what the save sent
              if (!c.storedAreOurs) keys["Level"] = keys["Level"].dump() + "x";
              return Reply(200, {{"id", kObject}, {"keys", keys}, {"version", 5}});
            }});
    auto saved = Finish(cloud->SaveObject(obj));
    if (c.expected == 0) {
      ASSERT_TRUE(saved.ok()) << saved.error().message;
      // The next save of the object carries the version it read.
      obj.Set("Level", int32_t{8});
      Script({Gives(200, {{"version", 6}})});
      ASSERT_TRUE(Finish(cloud->SaveObject(obj)).ok());
      EXPECT_EQ(json::parse(*transport->seen.back().body)["version"], 5);
    } else {
      EXPECT_EQ(saved.error().code, c.expected);
    }
    EXPECT_EQ(seen[3].method, "GET");
  }
}

TEST_P(ServerCloudTest, AnAnswerTheFlowCannotReadIsALoggedServerErrorAndTheNextCallRuns) {
  LogIn();
  eng::CloudObject obj;
  obj.className = "PlayerData";
  obj.Set("Level", int32_t{1});
  Script({Gives(200, json::array({1, 2})), Gives(200, {{"id", kUser}})});
  auto made = cloud->SaveObject(obj);  // an array where an object with a version belongs
  auto me = cloud->CurrentUser();
  EXPECT_EQ(Finish(made).error().code, eng::kCloudErrorServer);
  EXPECT_TRUE(log.Contains("cloud: SaveObject failed"));
  EXPECT_TRUE(Finish(me).ok());

  Script({[](const ServerRequest&) {
    ServerReply r;
    r.status = 200;
    r.body = "<html>";
    return r;
  }});
  auto notJson = Finish(cloud->CurrentUser());
  EXPECT_EQ(notJson.error().code, eng::kCloudErrorServer);
  EXPECT_NE(notJson.error().message.find("not JSON"), std::string::npos);
}

// Answers that come at once are never outstanding: this one runs with later answers only.
class ServerCloudGoneTest : public ServerCloudTest {};

TEST_P(ServerCloudGoneTest, AClientGoneWhileARequestIsOutIgnoresItsAnswer) {
  Script({Gives(200, LoginAnswer("s1"))});
  auto login = cloud->LoginWithAccount("union-1", "玩家");
  auto me = cloud->CurrentUser();  // queued behind the login
  ASSERT_EQ(transport->pending.size(), 1u);
  auto answer = std::move(transport->pending.front());
  cloud.reset();
  answer();  // finds nobody
  EXPECT_EQ(Answer(login).error().code, eng::kCloudErrorClosed);
  EXPECT_EQ(Answer(me).error().code, eng::kCloudErrorClosed);
}

INSTANTIATE_TEST_SUITE_P(Answers, ServerCloudTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return p.param ? "Later" : "AtOnce";
                         });

INSTANTIATE_TEST_SUITE_P(Answers, ServerCloudGoneTest, testing::Values(true),
                         [](const testing::TestParamInfo<bool>&) { return "Later"; });

}  // namespace
