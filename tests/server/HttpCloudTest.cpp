// The game's HTTP cloud client against a real server in-process.

#include "httpcloud/HttpCloud.h"

#include <thread>

#include "ServerFixture.h"
#include "platform/engine.h"
#include "services/SettingsFile.h"

namespace sbtest {
namespace {

// Gives each test a server and clients that talk to it over real HTTP. The clients of one test
// share a log, so their lines can be searched together.
class HttpCloudTest : public ServerTest {
 protected:
  std::unique_ptr<services::HttpCloud> Client(const std::string& accountToken,
                                              services::HttpCloudOptions options = {}) {
    auto c = std::make_unique<services::HttpCloud>(
        log, eng::CloudCredentials{appId, appToken, Url()}, options);
    // The token is captured by value, because the client may ask for it long after this function
    // has returned.
    c->SetAccountTokenSource([accountToken] { return accountToken; });
    return c;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server->Port()); }
  eng::Log log;
};

TEST_P(HttpCloudTest, ProfileAndLeaderboardRoundTrip) {
  log.SetEcho(false);
  auto cloud = Client("acct-1");
  // Before any login the client reports that nobody is signed in.
  EXPECT_EQ(Await(cloud->CurrentUser()).error().code, eng::kCloudErrorNotSignedIn);

  auto login = Await(cloud->LoginWithAccount("union-1", "玩家甲"));
  ASSERT_TRUE(login.ok()) << login.error().message;
  eng::CloudUser user = login.value();

  eng::CloudObject obj;
  obj.className = "PlayerData";
  obj.Set("nickname", std::string("玩家甲"));
  // The object has no id yet, so this save creates it and writes the new id back into `obj`.
  auto made = Await(cloud->SaveObject(obj));
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ(made.value(), obj.id);

  user.Set("username", std::string("玩家甲"));
  user.Set("DataObjectId", obj.id);
  ASSERT_TRUE(Await(cloud->SaveUser(user)).ok());
  // A successful save clears the marks of changed keys.
  EXPECT_TRUE(user.dirty.empty());

  // A second object with the same id but other keys: a save changes the keys it carries and leaves
  // the rest, so the nickname set above must still be there.
  eng::CloudObject save;
  save.className = "PlayerData";
  save.id = obj.id;
  save.Set("Level", int32_t{7});
  save.Set("RegisterTime", eng::DateTime{2024, 3, 10, 23, 59, 58});
  save.Set("TalentLevel", std::vector<int32_t>(1000, 0));
  ASSERT_TRUE(Await(cloud->SaveObject(save)).ok());

  auto fetched = Await(cloud->FetchObject("PlayerData", obj.id));
  ASSERT_TRUE(fetched.ok()) << fetched.error().message;
  EXPECT_EQ(std::get<std::string>(*fetched->Get("nickname")), "玩家甲");  // not overwritten
  EXPECT_EQ(std::get<int32_t>(*fetched->Get("Level")), 7);
  EXPECT_EQ(std::get<eng::DateTime>(*fetched->Get("RegisterTime")),
            (eng::DateTime{2024, 3, 10, 23, 59, 58}));
  EXPECT_EQ(std::get<std::vector<int32_t>>(*fetched->Get("TalentLevel")).size(), 1000u);

  auto me = Await(cloud->CurrentUser());
  ASSERT_TRUE(me.ok());
  EXPECT_EQ(std::get<std::string>(*me->Get("DataObjectId")), obj.id);

  ASSERT_TRUE(Await(cloud->UpdateStatistic(user, "DailyScore", 4.12345, false)).ok());
  // The lower score is accepted without error but does not replace the better one: the board still
  // shows 4.12345.
  ASSERT_TRUE(Await(cloud->UpdateStatistic(user, "DailyScore", 1.5, false)).ok());
  // The test clock counts milliseconds and DayEndsAt seconds, hence the division.
  EXPECT_GT(cloud->DayEndsAt(), now.load() / 1000);
  auto rows = Await(cloud->GetResults("DailyScore", -1, 0, 13, {"username"}));
  ASSERT_TRUE(rows.ok()) << rows.error().message;
  ASSERT_EQ(rows->size(), 1u);
  // Compared exactly, so the score must come through JSON and storage without rounding.
  EXPECT_EQ(rows.value()[0].value, 4.12345);
  EXPECT_EQ(std::get<std::string>(rows.value()[0].userKeys.at("username")), "玩家甲");
  auto own = Await(cloud->GetResultsAroundUser("DailyScore", user, -1, 0, 1));
  ASSERT_TRUE(own.ok());
  ASSERT_EQ(own->size(), 1u);
  // Ranks count from 0, so the only player on the board has rank 0.
  EXPECT_EQ(own.value()[0].rank, 0);

  // An id that was never created gives its own error code, so a caller can tell a missing profile
  // from a failed request.
  EXPECT_EQ(Await(cloud->FetchObject("PlayerData", std::string(32, 'f'))).error().code,
            eng::kCloudErrorNotFound);
  ASSERT_TRUE(Await(cloud->LogOut()).ok());
  EXPECT_EQ(Await(cloud->CurrentUser()).error().code, eng::kCloudErrorNotSignedIn);
}

// A save made from a profile that another process saved since answers a conflict and changes
// nothing (its keys may be stale); read again, the same save goes through and keeps the others.
TEST_P(HttpCloudTest, ASaveFromAnOlderProfileIsAConflictUntilReadAgain) {
  log.SetEcho(false);
  // Two clients on one account act as two processes, each with its own session and its own idea of
  // the profile's version.
  auto a = Client("acct-2"), b = Client("acct-2");
  ASSERT_TRUE(Await(a->LoginWithAccount("union-2", "乙")).ok());
  ASSERT_TRUE(Await(b->LoginWithAccount("union-2", "乙")).ok());
  eng::CloudObject obj;
  obj.className = "PlayerData";
  obj.Set("nickname", std::string("乙"));
  ASSERT_TRUE(Await(a->SaveObject(obj)).ok());
  ASSERT_TRUE(Await(b->FetchObject("PlayerData", obj.id)).ok());  // b has read version 1

  // Each save starts from a fresh object with a single key, so the version it is checked against
  // is the one the client last saw, not one kept by the test.
  auto save = [&](services::HttpCloud& c, const std::string& key, const std::string& value) {
    eng::CloudObject s;
    s.className = "PlayerData";
    s.id = obj.id;
    s.Set(key, value);
    return Await(c.SaveObject(s));
  };
  // This moves the profile to version 2 while b still holds version 1, so b's save below is
  // refused and Money stays "700".
  ASSERT_TRUE(save(*a, "Money", "700").ok());
  auto stale = save(*b, "Money", "650");
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().code, eng::kCloudErrorConflict);
  auto got = Await(b->FetchObject("PlayerData", obj.id));  // takes the newer version
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::get<std::string>(*got->Get("Money")), "700");
  // Having read version 2, b may save again. It sends only Exp, so a's Money and the nickname
  // survive.
  auto joined = save(*b, "Exp", "40");
  ASSERT_TRUE(joined.ok()) << joined.error().message;
  got = Await(a->FetchObject("PlayerData", obj.id));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(std::get<std::string>(*got->Get("Money")), "700");
  EXPECT_EQ(std::get<std::string>(*got->Get("Exp")), "40");
  EXPECT_EQ(std::get<std::string>(*got->Get("nickname")), "乙");
}

TEST_P(HttpCloudTest, FailuresAreClearErrors) {
  log.SetEcho(false);
  // A wrong account token for a known account: refused.
  auto owner = Client("acct-3");
  ASSERT_TRUE(Await(owner->LoginWithAccount("union-3", "丙")).ok());
  // The account was tied to its token at the first login; knowing the union id alone is not
  // enough.
  auto impostor = Client("not-acct-3");
  EXPECT_EQ(Await(impostor->LoginWithAccount("union-3", "丙")).error().code,
            eng::kCloudErrorForbidden);
  // A wrong app token.
  auto wrongApp =
      std::make_unique<services::HttpCloud>(log, eng::CloudCredentials{appId, "wrong", Url()});
  wrongApp->SetAccountTokenSource([] { return std::string("acct-3"); });
  EXPECT_EQ(Await(wrongApp->LoginWithAccount("union-3", "丙")).error().code,
            eng::kCloudErrorForbidden);

  // An expired session is renewed with the account, invisibly to the caller.
  now += (server->Settings().sessionSeconds + 10) * 1000;
  auto me = Await(owner->CurrentUser());
  EXPECT_TRUE(me.ok()) << me.error().message;

  // No server: a network error within the timeout and the retries.
  int port = server->Port();
  server->Stop();
  services::HttpCloudOptions quick{500, 2, 10};
  auto lost = std::make_unique<services::HttpCloud>(
      log, eng::CloudCredentials{appId, appToken, "http://127.0.0.1:" + std::to_string(port)},
      quick);
  lost->SetAccountTokenSource([] { return std::string("acct-3"); });
  EXPECT_EQ(Await(lost->LoginWithAccount("union-3", "丙")).error().code, eng::kCloudErrorNetwork);
  // The client's log lines never carry the secrets.
  for (auto& line : log.Lines()) {
    // The log holds the lines of all the clients above, so the check covers the refused logins,
    // the renewed session and the failed connection.
    EXPECT_EQ(line.find(appToken), std::string::npos);
    EXPECT_EQ(line.find("acct-3"), std::string::npos);
  }
}

// The server's address with a trailing slash, from a settings file or handed to the client as it
// is, reaches the server's own paths; one with a path is refused before any request is sent.
TEST_P(HttpCloudTest, AnAddressWithATrailingSlashReachesTheServer) {
  log.SetEcho(false);
  services::ProgramSettings s;
  std::vector<std::string> errors, warnings;
  // The quoted address ends in a slash, as a person might write it in the file.
  services::SettingsFile::ApplyText("[credentials.test]\nserver_url = \"" + Url() + "/\"\n",
                                    "settings.toml", s, errors, warnings);
  ASSERT_TRUE(errors.empty()) << errors[0];
  // The first address has been through the settings reader; the second reaches the client with its
  // slash, so the client must cope with it on its own.
  for (const std::string& url : {s.testCredentials.serverUrl, Url() + "/"}) {
    services::HttpCloud cloud(log, eng::CloudCredentials{appId, appToken, url});
    cloud.SetAccountTokenSource([] { return std::string("acct-4"); });
    auto login = Await(cloud.LoginWithAccount("union-4", "丁"));
    ASSERT_TRUE(login.ok()) << url << ": " << login.error().message;
    EXPECT_TRUE(Await(cloud.CurrentUser()).ok()) << url;
  }

  services::HttpCloud withPath(log, eng::CloudCredentials{appId, appToken, Url() + "/api"});
  withPath.SetAccountTokenSource([] { return std::string("acct-4"); });
  auto refused = Await(withPath.LoginWithAccount("union-4", "丁"));
  ASSERT_FALSE(refused.ok());
  // A bad request, not a network error: the address itself is at fault, and the message has to say
  // so.
  EXPECT_EQ(refused.error().code, eng::kCloudErrorBadRequest);
  EXPECT_NE(refused.error().message.find("without a path"), std::string::npos)
      << refused.error().message;
}

// Runs every test above once for each storage mode, so the client must see the same behaviour from
// both.
INSTANTIATE_TEST_SUITE_P(Storage, HttpCloudTest, ::testing::Values("sqlite", "cluster"), ModeName);

}  // namespace
}  // namespace sbtest
