// The menu's log-out on the local store when the store itself refuses to end the session: the
// main scene stays, the platform account stays signed in and the next save is kept; once the
// store works again, the log-out signs out both.
#include <gtest/gtest.h>

#include <string>

#include "hardening/FaultWorld.h"
#include "services/LocalPublisher.h"
#include "sqlite/SqliteDb.h"

namespace {

TEST(LogOutFailure, AStoreThatCannotEndTheSessionKeepsThePlayerSignedInAndSaving) {
  FaultWorld w({});
  ASSERT_NO_FATAL_FAILURE(w.EnterMainScene());
  DataManager* DM = w.Hub();

  // Another connection makes the store's end of the session fail (as a full or read-only disk
  // would), while other writes still go through.
  sqlite::SqliteDb other(w.svc->Store().Path(), 1000, false);
  other.Exec(
      "CREATE TRIGGER keep_session BEFORE DELETE ON session "
      "BEGIN SELECT RAISE(ABORT, 'the disk refused the write'); END");

  ASSERT_TRUE(w.h.Press("LogOut"));
  w.Step(5);
  EXPECT_TRUE(w.h.rt.Logger().Contains("log-out failed"));
  EXPECT_EQ(w.h.rt.SceneName(), "MainScene");
  EXPECT_TRUE(w.svc->Platform().CurrentAccount().has_value()) << "the platform signed out anyway";
  auto user = w.svc->Store().CurrentUser();
  w.svc->Store().WaitIdle();
  EXPECT_TRUE(Answer(user).ok());

  DM->PD->Money.Value = "4242";
  DM->PlayerDataUpload();
  w.Step(3);
  auto stored = w.svc->Store().FetchObject("PlayerData", DM->PlayerDataObjectId);
  w.svc->Store().WaitIdle();
  auto got = Answer(stored);
  ASSERT_TRUE(got.ok()) << got.error().message;
  const eng::CloudValue* money = got->Get("Money");
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(std::get<std::string>(*money), "4242");

  other.Exec("DROP TRIGGER keep_session");
  ASSERT_TRUE(w.h.Press("LogOut"));
  w.Step(5);
  EXPECT_EQ(w.h.rt.SceneName(), "LoginScene");
  EXPECT_FALSE(w.svc->Platform().CurrentAccount().has_value());
  user = w.svc->Store().CurrentUser();
  w.svc->Store().WaitIdle();
  EXPECT_FALSE(Answer(user).ok());
}

}  // namespace
