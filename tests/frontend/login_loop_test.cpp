// Log-out from the main scene and in again, twice: a fresh Login each time, the login button
// back (the cloud user is signed out), and nothing of the old main scene resumes.
#include <gtest/gtest.h>

#include "data/DataManager.h"
#include "frontend/login_world.h"
#include "platform/publisher.h"

namespace {

DataManager* Hub(LoginWorld& w) {
  eng::GameObject* canvas = w.h.rt.Find("Canvas");
  return canvas ? canvas->Get<DataManager>() : nullptr;
}

TEST(LoginLoop, LogOutTwiceReturnsToAFreshLoginAndNoOldTaskResumes) {
  LoginWorld w;
  w.publisher.autoAntiAddictionCode = eng::kAntiAddictionPassed;
  ASSERT_TRUE(w.Answer());
  ASSERT_TRUE(w.StepUntil([&] { return w.InScene("MainScene"); }));

  std::vector<eng::ObjectId> logins;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    DataManager* hub = Hub(w);
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(w.StepUntil([&] { return hub->DataIni; }));

    // A save is under way when the player logs out; only the log-out is answered.
    w.cloud.hold = true;
    hub->PlayerDataUpload();
    hub->LogOut();
    ASSERT_TRUE(w.cloud.Release("LogOut"));
    ASSERT_TRUE(w.StepUntil([&] { return w.InScene("LoginScene"); }, 5));
    EXPECT_TRUE(w.publisher.antiAddictionLoggedOut);
    const size_t logLines = w.h.rt.Logger().Lines().size();
    // The old hub's save fails now: a resumed task would log it.
    ASSERT_TRUE(w.cloud.Fail("SaveObject", {eng::kCloudErrorStorage, "late answer"}));
    w.cloud.hold = false;
    w.cloud.ReleaseAll();
    w.h.Step(5);
    EXPECT_EQ(w.h.rt.Logger().Lines().size(), logLines) << "something of the old scene ran";

    // A fresh Login behind the prompt again; the cloud user is signed out.
    w.Bind();
    ASSERT_NE(w.login, nullptr);
    for (eng::ObjectId id : logins) EXPECT_NE(w.login->Object().Id(), id);
    logins.push_back(w.login->Object().Id());
    EXPECT_TRUE(w.PromptShown());
    EXPECT_FALSE(w.login->HasChecked || w.login->IsPlatformIni || w.login->IsFCMIni);
    EXPECT_EQ(w.LabelText(), "");

    ASSERT_TRUE(w.Answer());
    ASSERT_TRUE(w.StepUntil([&] { return w.login->LoginButton->interactable; }, 10));
    EXPECT_EQ(w.LabelText(), "当前未登录\n请点击下方的登录按钮\n没有平台账号用手机号也可");
    ASSERT_TRUE(w.h.Press(w.login->LoginButton->Object()));
    ASSERT_TRUE(w.StepUntil([&] { return w.InScene("MainScene"); }));
    EXPECT_EQ(w.cloud.currentUserId, "user-fake-union-id");
  }
}

}  // namespace
