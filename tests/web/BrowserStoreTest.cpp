// The offline store of the browser build on its own (it needs no browser): the local store's
// rules on a snapshot, what it hands to the page to keep, and a snapshot it cannot read.
#include "web/BrowserStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/task.h"

namespace {

template <class T>
T Now(const eng::Async<T>& a) {  // every answer of the store is there when the call returns
  EXPECT_TRUE(a.Ready());
  return std::move(*a.State()->value);
}

struct StoreWorld {
  eng::Log log;
  int64_t day = 100;
  std::string kept;  // the last snapshot handed to the page
  int writes = 0;
  std::unique_ptr<web::BrowserStore> store;
  void Open(const std::string& snapshot) {
    store = std::make_unique<web::BrowserStore>(
        log, snapshot, [this] { return day; },
        [this](const std::string& s) {
          kept = s;
          ++writes;
        });
  }
  eng::CloudUser SignIn(const std::string& unionId) {
    auto u = Now(store->LoginWithAccount(unionId, "玩家" + unionId));
    EXPECT_TRUE(u.ok()) << u.error().message;
    return u.value();
  }
};

TEST(BrowserStoreTest, AProfileAndTheBoardComeBackFromTheKeptSnapshot) {
  StoreWorld w;
  w.Open("");
  eng::CloudUser me = w.SignIn("u1");
  eng::CloudObject profile;
  profile.className = "PlayerData";
  profile.Set("Money", std::string("1234"));
  profile.Set("Level", int32_t{3});
  profile.Set("Talent", std::vector<int32_t>{1, 2, 3});
  auto id = Now(w.store->SaveObject(profile));
  ASSERT_TRUE(id.ok());
  ASSERT_TRUE(Now(w.store->UpdateStatistic(me, "DailyScore", 0.6, false)).ok());

  w.Open(w.kept);  // the page opened again
  auto again = Now(w.store->CurrentUser());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->id, me.id);
  auto read = Now(w.store->FetchObject("PlayerData", id.value()));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(std::get<std::string>(*read->Get("Money")), "1234");
  EXPECT_EQ(std::get<int32_t>(*read->Get("Level")), 3);
  EXPECT_EQ(std::get<std::vector<int32_t>>(*read->Get("Talent")), (std::vector<int32_t>{1, 2, 3}));
  auto rows = Now(w.store->GetResults("DailyScore", -1, 0, 10, {}));
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows.value()[0].userId, me.id);
}

TEST(BrowserStoreTest, ASaveTheRulesRefuseChangesNothing) {
  StoreWorld w;
  w.Open("");
  w.SignIn("u1");
  eng::CloudObject o;
  o.className = "PlayerData";
  o.Set("Money", std::string("1"));
  ASSERT_TRUE(Now(w.store->SaveObject(o)).ok());
  const std::string before = w.kept;
  o.Set("Money", std::string("2"));
  o.Set("Talent-Level", int32_t{1});  // a name the server refuses: the whole save is refused
  auto r = Now(w.store->SaveObject(o));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, eng::kCloudErrorBadRequest);
  EXPECT_EQ(w.kept, before);
  EXPECT_EQ(std::get<std::string>(*Now(w.store->FetchObject("PlayerData", o.id))->Get("Money")),
            "1");
}

TEST(BrowserStoreTest, TheBoardKeepsTheBetterValueAndCentresOnTheUser) {
  StoreWorld w;
  w.Open("");
  std::vector<eng::CloudUser> users;
  for (int i = 0; i < 5; ++i) users.push_back(w.SignIn("u" + std::to_string(i)));
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(Now(w.store->UpdateStatistic(users[i], "DailyScore", 0.1 * (i + 1), false)).ok());
  ASSERT_TRUE(Now(w.store->UpdateStatistic(users[4], "DailyScore", 0.05, false)).ok());  // worse
  auto rows = Now(w.store->GetResults("DailyScore", -1, 0, 10, {}));
  ASSERT_EQ(rows->size(), 5u);
  EXPECT_EQ(rows.value()[0].userId, users[4].id);
  EXPECT_DOUBLE_EQ(rows.value()[0].value, 0.5);
  EXPECT_EQ(rows.value()[4].rank, 4);
  auto around = Now(w.store->GetResultsAroundUser("DailyScore", users[2], -1, 0, 3));
  ASSERT_EQ(around->size(), 3u);  // ranks 1, 2, 3 with the user in the middle
  EXPECT_EQ(around.value()[1].userId, users[2].id);
  w.day = 101;  // a new day is a new board
  EXPECT_TRUE(Now(w.store->GetResults("DailyScore", -1, 0, 10, {}))->empty());
  EXPECT_EQ(Now(w.store->GetResults("DailyScore", 100, 0, 10, {}))->size(), 5u);
}

TEST(BrowserStoreTest, ASnapshotThatCannotBeReadIsNeverWrittenOver) {
  for (const std::string bad : {"{not json", "[]", R"({"users": 3})"}) {
    StoreWorld w;
    w.Open(bad);
    EXPECT_TRUE(w.store->Damaged()) << bad;
    auto login = Now(w.store->LoginWithAccount("u1", "玩家"));
    ASSERT_FALSE(login.ok());
    EXPECT_EQ(login.error().code, eng::kCloudErrorDamaged);
    eng::CloudObject o;
    o.className = "PlayerData";
    o.Set("Money", std::string("1"));
    EXPECT_FALSE(Now(w.store->SaveObject(o)).ok());
    EXPECT_EQ(w.writes, 0) << bad;
  }
}

}  // namespace
