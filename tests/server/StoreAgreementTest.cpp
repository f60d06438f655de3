// The same saves through the local store, the game's HTTP client and the server's own API: each
// keeps the same of them, refuses the same, and holds the same keys afterwards.

#include <climits>

#include "ServerFixture.h"
#include "httpcloud/HttpCloud.h"
#include "services/CloudValues.h"
#include "services/SqliteCloud.h"
#include "support/TempDir.h"
#include "values/ValueJson.h"

namespace sbtest {
namespace {

using Keys = std::map<std::string, eng::CloudValue>;

// One row of the table: a set of keys written in a single save, and whether that save must be
// taken. A row stands or falls as a whole, so one bad key means none of its keys may be stored.
struct Save {
  const char* what;
  Keys keys;
  bool kept;
};

// The rows run in this order against the same objects and users, so kept keys pile up. Level shows
// why a good key sits beside a bad one: the first row stores INT32_MAX, and if the refused
// February 31 row were half written, Level would read 1 at the end.
std::vector<Save> Saves() {
  return {
      {"typed values",
       {{"Exp", std::string("12")},
        {"Level", int32_t{INT32_MAX}},
        {"Low", int32_t{INT32_MIN}},
        {"RegisterTime", eng::DateTime{2024, 2, 29, 23, 59, 60}},
        {"TalentLevel", std::vector<int32_t>(1000, 3)}},
       true},
      {"empty text and list", {{"Empty", std::string()}, {"None", std::vector<int32_t>{}}}, true},
      {"longest name and text",
       {{std::string(64, 'N'), std::string(values::kMaxStringBytes, 'x')}},
       true},
      {"chinese text", {{"nickname", std::string("玩家乙")}}, true},
      {"February 31 beside a good key",
       {{"Level", int32_t{1}}, {"RegisterTime", eng::DateTime{2023, 2, 31, 0, 0, 0}}},
       false},
      {"25:61", {{"RegisterTime", eng::DateTime{2023, 2, 28, 25, 61, 0}}}, false},
      {"year 10000", {{"RegisterTime", eng::DateTime{10000, 1, 1, 0, 0, 0}}}, false},
      {"name with a dash", {{"Talent-Level", int32_t{1}}}, false},
      {"name starting with a digit", {{"1Level", int32_t{1}}}, false},
      {"chinese name", {{"键", std::string("v")}}, false},
      {"name too long", {{std::string(65, 'N'), int32_t{1}}}, false},
      {"text too long", {{"Big", std::string(values::kMaxStringBytes + 1, 'x')}}, false},
      {"text with a NUL", {{"Nul", std::string("a\0b", 3)}}, false},
      {"list too long", {{"Many", std::vector<int32_t>(values::kMaxListLength + 1, 0)}}, false},
  };
}

// Turns the "keys" object of a raw reply into the same map type that ToStored gives, so all three
// can be compared with one expected map. A value that does not decode fails the test here and is
// left out of the result.
std::map<std::string, values::Value> FromWire(const json& keys) {
  std::map<std::string, values::Value> out;
  for (auto& [k, v] : keys.items()) {
    auto value = values::FromJson(v);
    EXPECT_TRUE(value) << k << " " << v.dump().substr(0, 80);
    if (value) out.emplace(k, *value);
  }
  return out;
}

class StoreAgreement : public ServerTest {
 protected:
  // Needs the fixture's server to be running already, since the address is built from its port.
  std::unique_ptr<services::HttpCloud> Client() {
    auto c = std::make_unique<services::HttpCloud>(
        log, eng::CloudCredentials{appId, appToken,
                                   "http://127.0.0.1:" + std::to_string(server->Port())});
    c->SetAccountTokenSource([] { return std::string("acct-http"); });
    return c;
  }
  eng::Log log;
  TempDir local;
};

TEST_P(StoreAgreement, EveryStoreKeepsAndRefusesTheSameSaves) {
  log.SetEcho(false);
  services::SqliteCloud store(local.str(), log);
  auto http = Client();
  auto localUser = Await(store.LoginWithAccount("union-local", "玩家"));
  auto httpUser = Await(http->LoginWithAccount("union-http", "玩家"));
  ASSERT_TRUE(localUser.ok() && httpUser.ok());
  // The HTTP client and the raw calls reach the same server, so each signs in under its own union
  // id; otherwise their saves would land on one user and hide a difference.
  Player raw = Login("union-raw");

  // One object in each, made with the same first key.
  eng::CloudObject localObj, httpObj;
  localObj.className = httpObj.className = "PlayerData";
  localObj.Set("nickname", std::string("玩家"));
  httpObj.Set("nickname", std::string("玩家"));
  // The object has no id before this save; the save fills it in, and the loop and the final fetch
  // rely on it.
  ASSERT_TRUE(Await(store.SaveObject(localObj)).ok());
  ASSERT_TRUE(Await(http->SaveObject(httpObj)).ok());
  Reply made = Send("POST", "/v1/objects/PlayerData",
                    {{"keys", {{"nickname", values::ToJson(std::string("玩家"))}}}}, raw.session);
  ASSERT_EQ(made.status, 201) << made.body.dump();
  const std::string rawId = made.body["id"];

  for (const Save& s : Saves()) {
    SCOPED_TRACE(s.what);
    // The raw path sends this body without HttpCloud in between, so a 400 for it is the server's
    // own refusal. The object and the user take the same body.
    const json wire{{"keys", values::KeysJson(services::ToStored(s.keys))}};
    // the object's keys
    eng::CloudObject a{}, b{};
    a.className = b.className = "PlayerData";
    // Fresh objects carry just the id and this row's keys. Reusing localObj would drag a refused
    // key into every later save and make good rows fail.
    a.id = localObj.id;
    b.id = httpObj.id;
    for (auto& [k, v] : s.keys) {
      a.Set(k, v);
      b.Set(k, v);
    }
    auto localSave = Await(store.SaveObject(a));
    auto httpSave = Await(http->SaveObject(b));
    Reply rawSave = Send("PATCH", "/v1/objects/PlayerData/" + rawId, wire, raw.session);
    EXPECT_EQ(localSave.ok(), s.kept) << (localSave.ok() ? "" : localSave.error().message);
    EXPECT_EQ(httpSave.ok(), s.kept) << (httpSave.ok() ? "" : httpSave.error().message);
    EXPECT_EQ(rawSave.status, s.kept ? 200 : 400) << rawSave.body.dump().substr(0, 200);
    if (!s.kept) {
      // A failed save alone is not enough: a lost connection would fail too, so the code must say
      // that the request was bad.
      EXPECT_EQ(localSave.error().code, eng::kCloudErrorBadRequest);
      EXPECT_EQ(httpSave.error().code, eng::kCloudErrorBadRequest);
    }
    // the user's keys
    eng::CloudUser lu = localUser.value(), hu = httpUser.value();
    // lu and hu are copied anew from the sign-in results for each row, so here too no refused key
    // stays behind.
    for (auto& [k, v] : s.keys) {
      lu.Set(k, v);
      hu.Set(k, v);
    }
    EXPECT_EQ(Await(store.SaveUser(lu)).ok(), s.kept);
    EXPECT_EQ(Await(http->SaveUser(hu)).ok(), s.kept);
    EXPECT_EQ(Send("PATCH", "/v1/users/me", wire, raw.session).status, s.kept ? 200 : 400);
  }

  // What each holds afterwards: the kept saves, nothing of the refused ones.
  std::map<std::string, values::Value> expected{{"nickname", std::string("玩家")}};
  // Replays the kept rows in table order, and a later row replaces an earlier value: nickname
  // starts as 玩家 and ends as 玩家乙.
  for (const Save& s : Saves())
    if (s.kept)
      for (auto& [k, v] : services::ToStored(s.keys)) expected.insert_or_assign(k, v);
  auto localBack = Await(store.FetchObject("PlayerData", localObj.id));
  auto httpBack = Await(http->FetchObject("PlayerData", httpObj.id));
  Reply rawBack = Call("GET", "/v1/objects/PlayerData/" + rawId, "", raw.session);
  ASSERT_TRUE(localBack.ok() && httpBack.ok());
  ASSERT_EQ(rawBack.status, 200);
  // Whole maps are compared, so a key left by a refused save fails just as a missing or changed
  // one does.
  EXPECT_TRUE(services::ToStored(localBack->keys) == expected);
  EXPECT_TRUE(localBack->unreadable.empty());
  EXPECT_TRUE(services::ToStored(httpBack->keys) == expected);
  EXPECT_TRUE(FromWire(rawBack.body["keys"]) == expected);

  // (the users' first key came with the save of "nickname")
  auto localMe = Await(store.CurrentUser());
  auto httpMe = Await(http->CurrentUser());
  Reply rawMe = Call("GET", "/v1/users/me", "", raw.session);
  ASSERT_TRUE(localMe.ok() && httpMe.ok());
  ASSERT_EQ(rawMe.status, 200);
  // Users can share the objects' expected map because the "chinese text" row sets nickname on
  // both.
  EXPECT_TRUE(services::ToStored(localMe->keys) == expected);
  EXPECT_TRUE(services::ToStored(httpMe->keys) == expected);
  EXPECT_TRUE(FromWire(rawMe.body["keys"]) == expected);
}

INSTANTIATE_TEST_SUITE_P(Storage, StoreAgreement, ::testing::Values("sqlite"), ModeName);

}  // namespace
}  // namespace sbtest
