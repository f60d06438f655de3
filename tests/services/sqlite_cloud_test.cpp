// The SQLite cloud store against a real file in a temporary folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "services/SqliteCloud.h"
#include "support/Await.h"
#include "support/TempDir.h"

using eng::CloudObject;
using eng::CloudUser;
using eng::CloudValue;
using services::SqliteCloud;

namespace {

// The folder and the log are declared before the store, so they outlive it when the fixture is
// destroyed.
struct CloudTest : ::testing::Test {
  TempDir dir;
  eng::Log log;
  // Stands in for the local calendar day. The store asks for it through a callback, so raising it
  // moves the store to the next day without reopening.
  int64_t day = 20000;
  std::unique_ptr<SqliteCloud> cloud;

  CloudTest() {
    log.SetEcho(false);
    Reopen();
  }
  void Reopen() {
    // The old store has to be gone before the new one opens the folder. Assigning the new one
    // directly would construct it while the old one still held the file.
    cloud.reset();
    cloud = std::make_unique<SqliteCloud>(dir.str(), log, [this] { return day; });
  }
  // Lets the store finish its queued work before the answer is taken, so a test can read the
  // result straight after the call.
  template <class T>
  T Wait(const eng::Async<T>& a) {
    cloud->WaitIdle();
    return Answer(a);
  }
  // Besides returning the user, this leaves that account signed in, so the latest call decides
  // what CurrentUser answers.
  CloudUser SignIn(const std::string& unionId, const std::string& name = "玩家") {
    auto r = Wait(cloud->LoginWithAccount(unionId, name));
    EXPECT_TRUE(r.ok()) << r.error().message;
    return r.value();
  }
  // Takes the object by reference because saving writes back into it: it receives its new id and
  // its dirty set is emptied.
  std::string SaveNew(CloudObject& o) {
    auto r = Wait(cloud->SaveObject(o));
    EXPECT_TRUE(r.ok()) << r.error().message;
    return r.ok() ? r.value() : "";
  }
  // The text of a string key, "" when it is absent (a failed fetch must not crash the test).
  static std::string Str(const CloudObject& o, const std::string& key) {
    auto* v = o.Get(key);
    // A key that holds another type also gives "", since std::get would throw on it.
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "";
  }
  CloudObject Fetch(const std::string& cls, const std::string& id) {
    auto r = Wait(cloud->FetchObject(cls, id));
    EXPECT_TRUE(r.ok()) << r.error().message;
    return r.ok() ? r.value() : CloudObject{};
  }
};

}  // namespace

TEST_F(CloudTest, TypedKeysSurviveARestartWithTheirTypes) {
  // A long list with a negative number and INT32_MAX in its last place shows up truncation, a lost
  // sign or a narrower number type.
  std::vector<int32_t> talents(1000, 0);
  talents[0] = 3;
  talents[8] = -7;
  talents[999] = INT32_MAX;
  eng::DateTime when{2024, 2, 29, 23, 59, 58};

  CloudObject o;
  o.className = "PlayerData";
  // Digits held as a string must come back as a string; a store that guessed the type from the
  // text would turn this into a number.
  o.Set("Money", std::string("123456789012"));
  // The quotes and the SQL fragment would break or change a statement that pasted the value into
  // its text, so this has to travel as data.
  o.Set("nickname", std::string("灵魂 \"玩家\"'; DROP TABLE objects;--"));
  o.Set("Level", int32_t{7});
  o.Set("Min", int32_t{INT32_MIN});
  o.Set("RegisterTime", when);
  o.Set("TalentLevel", talents);
  // An empty list is a value, not an absent key. The comparison of all keys below fails if it is
  // dropped.
  o.Set("Empty", std::vector<int32_t>{});
  std::string id = SaveNew(o);
  EXPECT_EQ(o.id, id);
  // Saving empties the dirty set, so the next save of the same object sends only what is Set after
  // this one.
  EXPECT_TRUE(o.dirty.empty());

  Reopen();  // a new store instance on the same folder
  CloudObject back = Fetch("PlayerData", id);
  EXPECT_EQ(back.id, id);
  EXPECT_EQ(back.keys, o.keys);  // same keys, same variant alternatives, same values
  EXPECT_EQ(Str(back, "Money"), "123456789012");
  EXPECT_EQ(std::get<std::vector<int32_t>>(*back.Get("TalentLevel")).size(), 1000u);
}

TEST_F(CloudTest, NewObjectIdsAreLongRandomAndUnique) {
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    CloudObject o;
    o.className = "PlayerData";
    o.Set("nickname", std::string("n"));
    // The save is not waited for, yet the id is checked at once, so it has to be assigned inside
    // the call. The object also goes out of scope each round with its save perhaps still queued,
    // so that work may not refer to it.
    cloud->SaveObject(o);
    ASSERT_EQ(o.id.size(), 32u);
    EXPECT_EQ(o.id.find_first_not_of("0123456789abcdef"), std::string::npos) << o.id;
    ids.insert(o.id);
  }
  cloud->WaitIdle();
  EXPECT_EQ(ids.size(), 50u);
}

TEST_F(CloudTest, SavingAReferenceChangesOnlyTheKeysSet) {
  CloudObject o;
  o.className = "PlayerData";
  o.Set("nickname", std::string("小明"));
  std::string id = SaveNew(o);

  CloudObject ref;  // reference by class and id, as a later save does
  ref.className = "PlayerData";
  ref.id = id;
  ref.Set("Exp", std::string("42"));
  ref.Set("Level", int32_t{2});
  // Sends Exp 42 and Level 2 and clears both dirty marks. That is why the direct write to keys
  // below stays out of the next save.
  ASSERT_TRUE(Wait(cloud->SaveObject(ref)).ok());
  ref.keys["Level"] = int32_t{99};  // changed without Set: not dirty, so not sent
  ref.Set("Exp", std::string("43"));
  ASSERT_TRUE(Wait(cloud->SaveObject(ref)).ok());

  // Each value has its own source: nickname from the first save, Level 2 from the second, Exp 43
  // from the third. A save that replaced the whole object would lose the nickname.
  CloudObject back = Fetch("PlayerData", id);
  EXPECT_EQ(Str(back, "nickname"), "小明");
  EXPECT_EQ(Str(back, "Exp"), "43");
  EXPECT_EQ(std::get<int32_t>(*back.Get("Level")), 2);
}

TEST_F(CloudTest, SavesOfOneObjectApplyInTheOrderTheyWereStarted) {
  CloudObject o;
  o.className = "PlayerData";
  o.Set("Money", std::string("0"));
  SaveNew(o);
  // Nobody waits between the saves: the last one started must be what stays.
  for (int i = 1; i <= 200; ++i) {
    o.Set("Money", std::to_string(i));
    cloud->SaveObject(o);
  }
  // The fetch is started after the 200 saves and must see the last of them; if it overtook any, or
  // two changed places, a smaller number could come back.
  EXPECT_EQ(Str(Fetch("PlayerData", o.id), "Money"), "200");
}

TEST_F(CloudTest, MissingObjectsAndBadRequestsAreErrorsNotCrashes) {
  auto fetched = Wait(cloud->FetchObject("PlayerData", "no-such-id"));
  ASSERT_FALSE(fetched.ok());
  EXPECT_EQ(fetched.error().code, eng::kCloudErrorNotFound);

  CloudObject ref;
  ref.className = "PlayerData";
  ref.id = "no-such-id";
  ref.Set("Exp", std::string("1"));
  auto saved = Wait(cloud->SaveObject(ref));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().code, eng::kCloudErrorNotFound);
  EXPECT_FALSE(Wait(cloud->FetchObject("PlayerData", "no-such-id")).ok());  // nothing created

  // A user without an id, as before any login, cannot own a score.
  CloudUser nobody;
  EXPECT_FALSE(Wait(cloud->UpdateStatistic(nobody, "DailyScore", 1.0, false)).ok());
  CloudUser u = SignIn("union-a");
  // NaN compares false with every number, so it could be neither ranked nor weighed against an
  // earlier score.
  EXPECT_FALSE(Wait(cloud->UpdateStatistic(u, "DailyScore", std::nan(""), false)).ok());
}

TEST_F(CloudTest, TheSignedInUserIsRememberedUntilLogOut) {
  auto none = Wait(cloud->CurrentUser());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().code, eng::kCloudErrorNotSignedIn);

  CloudUser u = SignIn("union-a", "小明");
  EXPECT_EQ(u.id.size(), 32u);
  u.Set("username", std::string("小明"));
  u.Set("DataObjectId", std::string("abc"));
  ASSERT_TRUE(Wait(cloud->SaveUser(u)).ok());
  EXPECT_TRUE(u.dirty.empty());

  // The new store shares no memory with the old one, so the signed-in user and its keys have to
  // come from the file.
  Reopen();
  auto cur = Wait(cloud->CurrentUser());
  ASSERT_TRUE(cur.ok());
  EXPECT_EQ(cur.value().id, u.id);
  EXPECT_EQ(std::get<std::string>(*cur.value().Get("DataObjectId")), "abc");

  EXPECT_EQ(SignIn("union-a").id, u.id);  // the same account finds the same user
  EXPECT_NE(SignIn("union-b").id, u.id);
  // The check before this already signed union-b in, so both sides agree whichever of them is
  // evaluated first.
  EXPECT_EQ(Wait(cloud->CurrentUser()).value().id, SignIn("union-b").id);

  ASSERT_TRUE(Wait(cloud->LogOut()).ok());
  EXPECT_FALSE(Wait(cloud->CurrentUser()).ok());
}

TEST_F(CloudTest, DailyScoreRanksDescendingKeepsTheBetterValueAndStartsAfreshEachDay) {
  std::vector<CloudUser> users;
  for (int i = 0; i < 15; ++i) {
    CloudUser u = SignIn("union-" + std::to_string(i));
    u.Set("username", std::string("玩家") + std::to_string(i));
    cloud->SaveUser(u);
    // User i scores 0.5 + i, from 0.5 to 14.5. These calls are not waited for; the WaitIdle after
    // the loop covers them all.
    cloud->UpdateStatistic(u, "DailyScore", 0.5 + i, false);
    users.push_back(u);
  }
  cloud->UpdateStatistic(users[14], "DailyScore", 1.0, false);      // worse: kept at 14.5
  cloud->UpdateStatistic(users[0], "DailyScore", 20.12345, false);  // better: replaces
  cloud->WaitIdle();

  // Version -1 asks for the current day's board; then come the number of entries to skip, the most
  // to return and the user keys to attach to each.
  auto top = Wait(cloud->GetResults("DailyScore", -1, 0, 13, {"username"}));
  ASSERT_TRUE(top.ok());
  ASSERT_EQ(top.value().size(), 13u);
  EXPECT_EQ(top.value()[0].userId, users[0].id);
  EXPECT_DOUBLE_EQ(top.value()[0].value, 20.12345);
  EXPECT_EQ(top.value()[1].userId, users[14].id);
  EXPECT_DOUBLE_EQ(top.value()[1].value, 14.5);
  for (size_t i = 0; i < top.value().size(); ++i) {
    // Ranks start at 0 and follow the order of the list.
    EXPECT_EQ(top.value()[i].rank, static_cast<int>(i));
    if (i) {
      EXPECT_GE(top.value()[i - 1].value, top.value()[i].value);
    }
    EXPECT_EQ(top.value()[i].userKeys.count("username"), 1u);
  }
  EXPECT_EQ(std::get<std::string>(top.value()[1].userKeys.at("username")), "玩家14");

  // Of 15 entries 13 are skipped, which leaves ranks 13 and 14, a short page rather than an error.
  // No user keys were asked for, so none are attached.
  auto page = Wait(cloud->GetResults("DailyScore", -1, 13, 13, {}));
  ASSERT_EQ(page.value().size(), 2u);
  EXPECT_EQ(page.value()[0].rank, 13);
  EXPECT_TRUE(page.value()[0].userKeys.empty());

  auto own = Wait(cloud->GetResultsAroundUser("DailyScore", users[5], -1, 0, 1));
  ASSERT_EQ(own.value().size(), 1u);
  EXPECT_EQ(own.value()[0].userId, users[5].id);
  // User 5 has 5.5. Above are user 0 with 20.12345 and the nine users 14 to 6, ten in all, which
  // makes the zero-based rank 10.
  EXPECT_EQ(own.value()[0].rank, 10);  // users 0, 14..6 are above
  auto around = Wait(cloud->GetResultsAroundUser("DailyScore", users[5], -1, 0, 3));
  ASSERT_EQ(around.value().size(), 3u);
  // With three entries wanted the user sits in the middle, with one neighbour on each side.
  EXPECT_EQ(around.value()[1].userId, users[5].id);

  // User 3 had 3.5, so without the force flag 0.1 would be dropped as the worse value.
  cloud->UpdateStatistic(users[3], "DailyScore", 0.1, true);  // forced: replaces a better value
  auto forced = Wait(cloud->GetResultsAroundUser("DailyScore", users[3], -1, 0, 1));
  EXPECT_DOUBLE_EQ(forced.value()[0].value, 0.1);

  int64_t yesterday = day;
  day += 1;  // a new local day: a new, empty version
  EXPECT_TRUE(Wait(cloud->GetResults("DailyScore", -1, 0, 13, {})).value().empty());
  EXPECT_TRUE(Wait(cloud->GetResultsAroundUser("DailyScore", users[5], -1, 0, 1)).value().empty());
  // User 2 had 2.5 the day before. The better value is kept only within one day's version, so 0.6
  // enters the new board as a first score.
  cloud->UpdateStatistic(users[2], "DailyScore", 0.6, false);  // lower than yesterday's: kept
  auto today = Wait(cloud->GetResults("DailyScore", -1, 0, 13, {}));
  ASSERT_EQ(today.value().size(), 1u);
  EXPECT_DOUBLE_EQ(today.value()[0].value, 0.6);
  // The day number itself names the version, so the earlier board can still be read, with all its
  // 15 users.
  EXPECT_EQ(
      Wait(cloud->GetResults("DailyScore", static_cast<int>(yesterday), 0, 100, {})).value().size(),
      15u);
}

TEST_F(CloudTest, TwoStoresOnOneFileSaveConcurrentlyWithoutCorruption) {
  SqliteCloud other(dir.str(), log, [this] { return day; });
  constexpr int kEach = 150;
  // Both lists get their full size up front and each thread touches only its own list and its own
  // store, so the objects need no lock.
  std::vector<CloudObject> mine(kEach), theirs(kEach);
  std::thread t([&] {
    for (int i = 0; i < kEach; ++i) {
      theirs[i].className = "PlayerData";
      theirs[i].Set("Money", "other-" + std::to_string(i));
      other.SaveObject(theirs[i]);
    }
  });
  for (int i = 0; i < kEach; ++i) {
    mine[i].className = "PlayerData";
    mine[i].Set("Money", "mine-" + std::to_string(i));
    cloud->SaveObject(mine[i]);
  }
  // The thread has to end first: until then it may still be queueing saves, and WaitIdle could
  // return between two of them.
  t.join();
  other.WaitIdle();
  cloud->WaitIdle();
  // Steps of 7 sample 22 of the 150 pairs; the row count below covers the rest.
  for (int i = 0; i < kEach; i += 7) {
    EXPECT_EQ(Str(Fetch("PlayerData", theirs[i].id), "Money"), "other-" + std::to_string(i));
    EXPECT_EQ(Str(Fetch("PlayerData", mine[i].id), "Money"), "mine-" + std::to_string(i));
  }
  // The answers of the saves are not looked at here, so a write that gave up because the other
  // store held the file would show in the log and in the row count.
  EXPECT_FALSE(log.Contains("failed"));

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path / "cloud.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM objects", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // Read through a separate connection, past both stores: 150 objects from each make 300.
  EXPECT_EQ(sqlite3_column_int(st, 0), 2 * kEach);
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Reads that stopped at their first row (the signed-in user, an object's existence) must not
// keep a snapshot of the file open: once another store has written, this one still writes.
TEST_F(CloudTest, WritesStillGoThroughAfterAnotherStoreWroteBetweenCalls) {
  CloudUser user = SignIn("union-a");
  CloudObject o;
  o.className = "PlayerData";
  o.Set("Money", std::string("1"));
  const std::string id = SaveNew(o);
  // These two reads are the point of the setup: they leave the first store having read the file
  // before the other one writes to it.
  ASSERT_TRUE(Wait(cloud->CurrentUser()).ok());
  Fetch("PlayerData", id);

  SqliteCloud other(dir.str(), log, [this] { return day; });
  CloudObject theirs;
  theirs.className = "PlayerData";
  theirs.Set("Money", std::string("2"));
  auto made = other.SaveObject(theirs);
  other.WaitIdle();
  ASSERT_TRUE(Answer(made).ok()) << Answer(made).error().message;

  CloudObject again;
  again.className = "PlayerData";
  again.id = id;
  again.Set("Money", std::string("3"));
  // An object save, a user save and a logout are three separate kinds of write, and each has to
  // succeed after the other store's commit.
  auto saved = Wait(cloud->SaveObject(again));
  EXPECT_TRUE(saved.ok()) << saved.error().message;
  user.Set("username", std::string("甲"));
  auto userSaved = Wait(cloud->SaveUser(user));
  EXPECT_TRUE(userSaved.ok()) << userSaved.error().message;
  auto out = Wait(cloud->LogOut());
  EXPECT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(Str(Fetch("PlayerData", id), "Money"), "3");
}

// Two games on one file: a save made from a profile the other store has changed since answers
// a conflict and changes nothing; once read again, the same store saves.
TEST_F(CloudTest, ASaveFromAProfileAnotherStoreChangedSinceIsAConflict) {
  CloudObject o;
  o.className = "PlayerData";
  o.Set("Money", std::string("500"));
  const std::string id = SaveNew(o);
  SqliteCloud other(dir.str(), log, [this] { return day; });
  // The second store reads the object while Money is 500, which fixes the state its next save is
  // measured against.
  auto read = other.FetchObject("PlayerData", id);
  other.WaitIdle();
  ASSERT_TRUE(Answer(read).ok());

  // Each save uses a fresh reference that holds nothing of what was read, so the store itself has
  // to remember what it last saw of this id.
  auto save = [&](SqliteCloud& c, const std::string& money) {
    CloudObject ref;
    ref.className = "PlayerData";
    ref.id = id;
    ref.Set("Money", money);
    auto r = c.SaveObject(ref);
    c.WaitIdle();
    return Answer(r);
  };
  ASSERT_TRUE(save(*cloud, "700").ok());  // this store wrote it last: no conflict
  ASSERT_TRUE(save(*cloud, "710").ok());
  // The other store still knows the 500 it read, while the file has moved on through 700 to 710,
  // so 650 must not get in.
  auto stale = save(other, "650");
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().code, eng::kCloudErrorConflict);
  EXPECT_EQ(Str(Fetch("PlayerData", id), "Money"), "710");

  // Reading again brings the store up to date; the save that follows is the same kind of call that
  // was refused before.
  auto again = other.FetchObject("PlayerData", id);
  other.WaitIdle();
  ASSERT_TRUE(Answer(again).ok());
  EXPECT_TRUE(save(other, "860").ok());
  // The first store read it last before the other's save: its next save meets a conflict.
  EXPECT_EQ(save(*cloud, "720").error().code, eng::kCloudErrorConflict);
  EXPECT_EQ(Str(Fetch("PlayerData", id), "Money"), "860");
}

TEST_F(CloudTest, AStoredValueOfTheWrongFormComesBackAsItsTextAndIsLogged) {
  CloudObject o;
  o.className = "PlayerData";
  o.Set("Level", int32_t{3});
  o.Set("TalentLevel", std::vector<int32_t>{1, 2});
  o.Set("Exp", std::string("5"));
  o.Set("HighestScore", std::string("98765"));
  o.Set("Money", std::string("7"));
  std::string id = SaveNew(o);
  // Closes the store so that the edits below have the file to themselves and are not met by an
  // open connection.
  cloud.reset();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path / "cloud.db").c_str(), &db), SQLITE_OK);
  // Four kinds of damage: text where a number belongs, one bad element in a list, a type name the
  // store does not read back, and no value at all. Exp is left alone as the control.
  sqlite3_exec(db,
               "UPDATE object_keys SET value = 'seven' WHERE key = 'Level';"
               "UPDATE object_keys SET value = '1,x,3' WHERE key = 'TalentLevel';"
               "UPDATE object_keys SET type = 'float' WHERE key = 'HighestScore';"
               "UPDATE object_keys SET value = NULL WHERE key = 'Money';",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);

  Reopen();
  CloudObject back = Fetch("PlayerData", id);
  EXPECT_EQ(Str(back, "Exp"), "5");
  const std::map<std::string, std::string> unreadable{
      {"Level", "seven"}, {"TalentLevel", "1,x,3"}, {"HighestScore", "98765"}, {"Money", ""}};
  // The raw text is kept beside the keys, whole even when one element is bad: "1,x,3" is not cut
  // down to the numbers that can be read. A NULL gives an empty text.
  EXPECT_EQ(back.unreadable, unreadable);
  for (const auto& [key, text] : unreadable) {
    // A damaged key is absent from Get, so code that reads keys meets a missing value and not a
    // wrong one.
    EXPECT_EQ(back.Get(key), nullptr) << key;
    EXPECT_TRUE(log.Contains("key \"" + key + "\"")) << key;
  }
}

TEST_F(CloudTest, AFileThatIsNotADatabaseFailsEveryCallAndIsNotOverwritten) {
  cloud.reset();
  const std::string junk = "this is not a database, but someone's file";
  {
    std::ofstream f(dir.path / "cloud.db", std::ios::binary | std::ios::trunc);
    // Replaces the database with plain text while no store is open on it; the inner block closes
    // the stream, so the bytes are written before the store opens.
    f << junk;
  }
  Reopen();
  auto r = Wait(cloud->CurrentUser());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, eng::kCloudErrorDamaged);
  // The message is the bare path of the file, so a caller can tell which file is damaged without
  // picking a sentence apart.
  EXPECT_EQ(r.error().message, (dir.path / "cloud.db").string());
  CloudObject o;
  o.className = "PlayerData";
  o.Set("Exp", std::string("1"));
  // A write is tried as well as a read, because creating tables or starting a new database would
  // be what destroys the contents.
  EXPECT_FALSE(Wait(cloud->SaveObject(o)).ok());
  // The store is closed before the file is compared, so anything it might write on closing is
  // included in the check.
  cloud.reset();
  std::ifstream f(dir.path / "cloud.db", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, junk);
  EXPECT_TRUE(log.Contains("is damaged (it is not a database)"));
}
