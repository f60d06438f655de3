// The whole loop on the local services (SQLite store, local platform account, simulated ads)
// in the headless runtime: the permission prompt, the platform's sign-in and real-name panels,
// the main scene, one finished run, log-out back to the login scene, and in again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "data/DataManager.h"
#include "frontend/Login.h"
#include "platform/ui.h"
#include "services/LocalPublisher.h"
#include "services/LocalServices.h"
#include "support/Harness.h"
#include "support/TempDir.h"

namespace {

struct LocalWorld {
  TempDir dir;
  Harness h{Harness::WithContent};
  std::unique_ptr<services::LocalServices> services;

  LocalWorld() { Open(); }
  // The program started on the data folder: its services, then the login scene.
  void Open() {
    services::ProgramSettings s;
    s.dataDir = dir.str();
    s.localAccount.displayName = "小明";
    s.simulatedAds.latencySeconds = 0.05f;
    s.simulatedAds.rewardVideoSeconds = 0.2f;
    services.reset();
    services = std::make_unique<services::LocalServices>(h.rt, s);
    h.rt.LoadSceneNow("LoginScene");
  }
  ~LocalWorld() { services.reset(); }

  // Steps frames until `done` holds; the services answer from their own threads, so real time
  // passes too (at most about five seconds).
  template <class F>
  bool Until(F done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      h.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  bool InScene(const std::string& name) { return h.rt.SceneName() == name; }
  Login* TheLogin() {
    eng::GameObject* c = h.rt.Find("Canvas");
    return c ? c->Get<Login>() : nullptr;
  }
  DataManager* Hub() {
    eng::GameObject* c = h.rt.Find("Canvas");
    return c ? c->Get<DataManager>() : nullptr;
  }

  // From the prompt into the main scene; `verify` when the real-name panel is expected.
  void SignIn(bool verify) {
    ASSERT_TRUE(InScene("LoginScene"));
    ASSERT_NE(h.rt.Find("PermissionPrompt"), nullptr) << "the prompt opens the scene";
    ASSERT_TRUE(h.Press("AgreeButton"));
    Login* login = TheLogin();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(Until([&] { return login->LoginButton->interactable; }));
    ASSERT_TRUE(h.Press(login->LoginButton->Object()));
    ASSERT_TRUE(Until([&] { return h.rt.Find("LoginConfirm") != nullptr; }));
    ASSERT_TRUE(h.HasText("小明")) << "the platform's panel offers the display name";
    ASSERT_TRUE(h.Press("LoginConfirm"));
    if (verify) {
      ASSERT_TRUE(Until([&] { return h.rt.Find("VerifyConfirm") != nullptr; }));
      ASSERT_TRUE(h.Press("VerifyConfirm"));
    }
    ASSERT_TRUE(Until([&] { return InScene("MainScene"); }));
    DataManager* hub = Hub();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(Until([&] { return hub->DataIni; })) << "the main scene never became ready";
    EXPECT_EQ(hub->nickname, "小明");
    h.Step(3);
  }

  void PlayOneRun() {
    ASSERT_TRUE(h.Press("StartGame"));
    eng::GameObject* menu = h.rt.Find("Menu");
    ASSERT_NE(menu, nullptr);
    eng::GameObject* difficulty = menu->Children().back();
    ASSERT_TRUE(h.Press(*difficulty->FindChild("Confirm")));
    bool closed = false;
    for (int frame = 0; frame < 60 * 400 && !closed; ++frame) {
      if (eng::GameObject* stage = h.rt.Find("GameStage")) {
        h.Release();
        h.Step(2);
        ASSERT_TRUE(h.Press(*stage->FindChild("Reward1")));
        ASSERT_TRUE(h.Press(*stage->FindChild("ConfirmButton")));
      } else if (eng::GameObject* end = h.rt.Find("GameEnd")) {
        h.Release();
        h.Step(2);
        ASSERT_TRUE(h.Press(*end->FindChild("CloseButton")));
        closed = true;
      } else {
        h.Hold({540, 260});
        h.Step();
      }
    }
    h.Release();
    ASSERT_TRUE(closed) << "the run never ended";
    h.Step(3);
  }

  void LogOut() {
    ASSERT_TRUE(h.Press("LogOut"));
    ASSERT_TRUE(Until([&] { return InScene("LoginScene"); }));
    h.Step();
  }
};

TEST(LoginScenario, FromThePromptToAFinishedRunAndBackTwice) {
  LocalWorld w;
  ASSERT_NE(w.TheLogin(), nullptr);
  const eng::ObjectId firstLogin = w.TheLogin()->Object().Id();
  ASSERT_NO_FATAL_FAILURE(w.SignIn(/*verify=*/true));
  ASSERT_NO_FATAL_FAILURE(w.PlayOneRun());
  const std::string best = w.Hub()->PD->HighestScore.Value;
  ASSERT_NE(best, "0") << "the run scored";
  ASSERT_NO_FATAL_FAILURE(w.LogOut());
  Login* second = w.TheLogin();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->Object().Id(), firstLogin);
  EXPECT_FALSE(second->HasChecked);

  // In again: the account is remembered as verified, and the stored profile comes back.
  ASSERT_NO_FATAL_FAILURE(w.SignIn(/*verify=*/false));
  EXPECT_EQ(w.Hub()->PD->HighestScore.Value, best);
  ASSERT_NO_FATAL_FAILURE(w.LogOut());
  EXPECT_NE(w.h.rt.Find("PermissionPrompt"), nullptr);

  // The client tokens never reached the log.
  const services::ProgramSettings defaults;
  for (const std::string& line : w.h.rt.Logger().Lines()) {
    EXPECT_EQ(line.find(defaults.releaseCredentials.clientToken), std::string::npos) << line;
    EXPECT_EQ(line.find(defaults.testCredentials.clientToken), std::string::npos) << line;
  }
}

}  // namespace

// The account file is cut short between two starts: the login scene says so and leaves the file
// alone; once the player has put it back, 重试 finds the account and its stored profile.
TEST(LoginScenario, ADamagedAccountFileIsShownAndRetryFindsTheOldProfile) {
  LocalWorld w;
  ASSERT_NO_FATAL_FAILURE(w.SignIn(/*verify=*/true));
  const std::string profileId = w.Hub()->PlayerDataObjectId;
  ASSERT_NO_FATAL_FAILURE(w.LogOut());
  w.services->Platform().WaitIdle();
  const std::filesystem::path file = w.dir.path / "accounts.json";
  auto read = [&] {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  };
  const std::string good = read();
  const std::string cut = good.substr(0, good.size() / 3);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << cut;

  w.Open();
  ASSERT_TRUE(w.h.Press("AgreeButton"));
  ASSERT_TRUE(w.Until([&] { return w.h.HasText("账号文件损坏"); }));
  Login* login = w.TheLogin();
  ASSERT_TRUE(w.Until([&] { return login->LoginButton->interactable; }));
  EXPECT_FALSE(w.h.Press(login->LoginButton->Object())) << "the panel lies over the scene";
  w.h.Step(30);
  EXPECT_EQ(read(), cut);

  std::ofstream(file, std::ios::binary | std::ios::trunc) << good;
  ASSERT_TRUE(w.h.Press("AccountsRetry"));
  EXPECT_FALSE(w.h.HasText("账号文件损坏"));
  ASSERT_TRUE(w.h.Press(login->LoginButton->Object()));
  ASSERT_TRUE(w.Until([&] { return w.h.rt.Find("LoginConfirm") != nullptr; }));
  ASSERT_TRUE(w.h.Press("LoginConfirm"));  // verified before: no real-name panel this time
  ASSERT_TRUE(w.Until([&] { return w.InScene("MainScene") && w.Hub() && w.Hub()->DataIni; }));
  EXPECT_EQ(w.Hub()->PlayerDataObjectId, profileId);
}
