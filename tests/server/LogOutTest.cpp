// The menu's log-out in a whole game whose cloud is the server: a log-out the server never
// hears of (it is down) keeps the main scene, the platform account and the cloud session, so
// the next save reaches the server once it is back; a log-out that gets through signs out both.

#include <memory>
#include <string>

#include "ServerFixture.h"
#include "data/DataManager.h"
#include "flow/LocalWorld.h"
#include "httpcloud/HttpCloud.h"
#include "services/LocalPublisher.h"
#include "services/LocalServices.h"
#include "support/Harness.h"
#include "support/TempDir.h"

namespace sbtest {
namespace {

class LogOutTest : public ServerTest {
 protected:
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server->Port()); }

  // The game's services on this server, in a data folder of their own.
  void OpenGame() {
    services::ProgramSettings s = LocalWorld::TestSettings(gameDir.str());
    s.cloudBackend = "http";
    s.testCredentials = s.releaseCredentials = eng::CloudCredentials{appId, appToken, Url()};
    services::LocalServicesOptions o{gameDir.str()};
    o.remoteCloud = services::HttpCloud::Maker();
    svc = std::make_unique<services::LocalServices>(h.rt, s, std::move(o));
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      dynamic_cast<services::HttpCloud&>(*svc->Remote()).WaitIdle();
      h.Step();
    }
  }
  DataManager* Hub() {
    eng::GameObject* c = h.rt.Find("Canvas");
    return c ? c->Get<DataManager>() : nullptr;
  }
  // The stored profile as another device of the same account reads it.
  eng::Result<eng::CloudObject> Stored(const std::string& id) {
    auto account = svc->Platform().CurrentAccount();
    auto profile = svc->Platform().CurrentProfile();
    if (!account || !profile) return eng::Error{-1, "nobody is signed in on the platform"};
    services::HttpCloud other(otherLog, eng::CloudCredentials{appId, appToken, Url()});
    other.SetAccountTokenSource([t = account->token] { return t; });
    auto login = Await(other.LoginWithAccount(profile->unionId, profile->displayName));
    if (!login) return login.error();
    return Await(other.FetchObject("PlayerData", id));
  }

  TempDir gameDir;
  Harness h{Harness::WithContent};
  std::unique_ptr<services::LocalServices> svc;
  eng::Log otherLog;
};

TEST_P(LogOutTest, ALogOutTheServerNeverHeardKeepsThePlayerSignedInAndSaving) {
  otherLog.SetEcho(false);
  ASSERT_NO_FATAL_FAILURE(OpenGame());
  ASSERT_NE(dynamic_cast<services::HttpCloud*>(svc->Remote()), nullptr);
  svc->Platform().Login();
  h.Step();
  ASSERT_TRUE(h.Press("LoginConfirm"));
  h.rt.LoadSceneNow("MainScene");
  for (int i = 0; i < 300 && !(Hub() && Hub()->DataIni); ++i) Step();
  DataManager* DM = Hub();
  ASSERT_TRUE(DM && DM->DataIni);
  const std::string objectId = DM->PlayerDataObjectId;
  ASSERT_FALSE(objectId.empty());

  // The server goes away; the player presses 退出登录.
  const int port = server->Port();
  server->Stop();
  ASSERT_TRUE(h.Press("LogOut"));
  Step(5);
  EXPECT_TRUE(h.rt.Logger().Contains("log-out failed"));
  EXPECT_EQ(h.rt.SceneName(), "MainScene");
  EXPECT_TRUE(svc->Platform().CurrentAccount().has_value()) << "the platform signed out anyway";

  // It comes back; the next save of this main scene is taken.
  StartServer([port](sbs::ServerSettings& s) { s.port = port; });
  ASSERT_EQ(server->Port(), port);
  DM->PD->Money.Value = "4242";
  DM->PlayerDataUpload();
  Step(3);
  EXPECT_FALSE(h.rt.Logger().Contains("nobody is signed in"));
  auto stored = Stored(objectId);
  ASSERT_TRUE(stored.ok()) << stored.error().message;
  ASSERT_NE(stored->Get("Money"), nullptr);
  EXPECT_EQ(std::get<std::string>(*stored->Get("Money")), "4242");

  // A log-out that gets through leaves the scene and signs the platform account out.
  ASSERT_TRUE(h.Press("LogOut"));
  Step(5);
  EXPECT_EQ(h.rt.SceneName(), "LoginScene");
  EXPECT_FALSE(svc->Platform().CurrentAccount().has_value());
  auto me = svc->Remote()->CurrentUser();
  dynamic_cast<services::HttpCloud&>(*svc->Remote()).WaitIdle();
  EXPECT_EQ(Await(me).error().code, eng::kCloudErrorNotSignedIn);
}

INSTANTIATE_TEST_SUITE_P(Storage, LogOutTest, ::testing::Values("sqlite", "cluster"), ModeName);

}  // namespace
}  // namespace sbtest
