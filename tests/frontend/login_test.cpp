// Login: credential sets, the signed-in and the login paths, real-name verification results.
#include <gtest/gtest.h>

#include "frontend/login_world.h"
#include "platform/publisher.h"

namespace {

// The tests compare these texts with the whole status line, so a changed comma or line break in
// the login's wording fails them.
const std::string kSigningIn = "开始实名认证初始化";
const std::string kSignedIn = "已登录,正在跳转......";
const std::string kNotSignedIn = "当前未登录\n请点击下方的登录按钮\n没有平台账号用手机号也可";
const std::string kLoginError = "登陆异常\n请重试";
const std::string kLoggedIn = "登陆成功";
const std::string kRetry = "实名认证未成功,请再次尝试!";

// Finds the fragment anywhere in a line, so a token in the middle of a message is caught too. An
// empty fragment would match the first line.
bool AnyContains(const std::vector<std::string>& lines, const std::string& fragment) {
  for (const auto& l : lines)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

TEST(Login, EachCredentialSetReachesAllThreeServicesUnmixed) {
  for (bool testMode : {false, true}) {
    SCOPED_TRACE(testMode ? "test set" : "release set");
    LoginWorld w{{.testMode = testMode}};
    const eng::Settings& s = w.h.rt.Shared<eng::Settings>();
    const eng::CloudCredentials& want = s.Credentials(testMode);
    // The set not chosen: with testMode false, want is the release set and other the test set, and
    // the second round swaps them.
    const eng::CloudCredentials& other = s.Credentials(!testMode);
    ASSERT_TRUE(w.Answer());
    w.h.Step(5);

    ASSERT_TRUE(w.cloud.credentials);
    EXPECT_EQ(w.cloud.credentials->clientId, want.clientId);
    EXPECT_EQ(w.cloud.credentials->clientToken, want.clientToken);
    EXPECT_EQ(w.cloud.credentials->serverUrl, want.serverUrl);
    ASSERT_TRUE(w.publisher.settings);
    const eng::PlatformSettings& p = *w.publisher.settings;
    EXPECT_EQ(p.clientId, want.clientId);
    EXPECT_EQ(p.clientToken, want.clientToken);
    EXPECT_EQ(p.serverUrl, want.serverUrl);
    EXPECT_EQ(p.region, "CN");
    EXPECT_TRUE(p.analyticsEnabled);
    EXPECT_EQ(p.analyticsChannel, "gameChannel");
    EXPECT_EQ(p.analyticsVersion, "gameVersion");
    EXPECT_TRUE(p.collectAdvertiserId);
    ASSERT_TRUE(w.publisher.antiAddictionConfig);
    const eng::AntiAddictionConfig& fcm = *w.publisher.antiAddictionConfig;
    EXPECT_EQ(fcm.gameId, want.clientId);
    EXPECT_FALSE(fcm.limitPlayTime);
    EXPECT_FALSE(fcm.limitPayment);
    EXPECT_TRUE(fcm.showSwitchAccount);

    // Nothing of the other set, and no token in the log or on the screen.
    EXPECT_FALSE(AnyContains(w.cloud.log, other.clientId));
    EXPECT_FALSE(AnyContains(w.publisher.log, other.clientId));
    // Copied into a vector of strings because that is what AnyContains takes.
    std::vector<std::string> log(w.h.rt.Logger().Lines().begin(), w.h.rt.Logger().Lines().end());
    // Both tokens are searched for, since even the one in use must not be shown, whereas the
    // client id is checked only for the unused set.
    for (const std::string& token : {want.clientToken, other.clientToken}) {
      EXPECT_FALSE(AnyContains(log, token));
      EXPECT_FALSE(AnyContains(w.h.Texts(), token));
    }
  }
}

TEST(Login, ASignedInPlayerNeverSeesTheLoginButtonAndGoesStraightToVerification) {
  LoginWorld w;
  ASSERT_TRUE(w.Answer());
  // Starts with the label right after the answer and adds only changes, so twenty frames shrink to
  // the sequence of distinct texts.
  std::vector<std::string> labels{w.LabelText()};
  bool loginOffered = false;
  for (int i = 0; i < 20; ++i) {
    w.h.Step();
    if (labels.back() != w.LabelText()) labels.push_back(w.LabelText());
    // Latches, so a button that was enabled for just one frame still counts as offered.
    loginOffered = loginOffered || w.login->LoginButton->interactable;
  }
  // Exact equality also fixes the order and rules out the not-signed-in text in between.
  EXPECT_EQ(labels, (std::vector<std::string>{kSigningIn, kSignedIn}));
  // The check runs twice (from StartCheck and from the next frame); both verify this account.
  EXPECT_EQ(w.publisher.antiAddictionStarts,
            (std::vector<std::string>{"fake-union-id", "fake-union-id"}));
  EXPECT_TRUE(w.publisher.Called("AntiAddictionStart fake-union-id platform"));
  EXPECT_EQ(w.login->unionid, "fake-union-id");
  EXPECT_EQ(w.login->nickname, "测试玩家");

  w.publisher.AnswerAntiAddiction(eng::kAntiAddictionDeclined);
  w.h.Step();
  EXPECT_EQ(w.LabelText(), kRetry);
  // After a refusal the way on is the verification button; the login button stays off because the
  // player is still signed in.
  EXPECT_TRUE(w.login->FCMButton->interactable);
  EXPECT_FALSE(loginOffered || w.login->LoginButton->interactable);
}

TEST(Login, DeclinedThenRetriedThenPassedEntersTheGame) {
  LoginWorld w;
  ASSERT_TRUE(w.Answer());
  // Both automatic checks must have started before the answer, so that the third start further
  // down can come only from the retry.
  ASSERT_TRUE(w.StepUntil([&] { return w.publisher.antiAddictionStarts.size() == 2; }));
  w.publisher.AnswerAntiAddiction(eng::kAntiAddictionDeclined);
  w.h.Step();
  ASSERT_EQ(w.LabelText(), kRetry);
  EXPECT_FALSE(w.publisher.enteredGame);

  // Taken before the press, so the difference of one belongs to the retry alone.
  const int fetches = w.publisher.Count("FetchProfile");
  ASSERT_TRUE(w.h.Press(w.login->FCMButton->Object()));
  ASSERT_TRUE(w.StepUntil([&] { return w.publisher.antiAddictionStarts.size() == 3; }));
  EXPECT_EQ(w.publisher.Count("FetchProfile"), fetches + 1)
      << "the retry fetches the profile again";
  // The new verification has started but has no answer yet, and starting it must not change the
  // scene.
  EXPECT_TRUE(w.InScene("LoginScene"));

  w.publisher.AnswerAntiAddiction(eng::kAntiAddictionPassed);
  w.h.Step();
  EXPECT_TRUE(w.InScene("MainScene"));
  EXPECT_TRUE(w.publisher.enteredGame);
  EXPECT_EQ(w.publisher.analyticsUser, "fake-union-id");
  EXPECT_EQ(w.publisher.analyticsName, "测试玩家");
}

TEST(Login, OnlyCode500LoadsTheMainScene) {
  // int{} gives the named constant the same type as the literals, since a braced list in a
  // range-for needs one element type. 501 checks the direct neighbour of the passing code.
  for (int code : {int{eng::kAntiAddictionDeclined}, 0, 200, 501, 1030, -1}) {
    SCOPED_TRACE(code);
    LoginWorld w;
    ASSERT_TRUE(w.Answer());
    ASSERT_TRUE(w.StepUntil([&] { return w.publisher.antiAddictionStarts.size() == 2; }));
    w.publisher.AnswerAntiAddiction(code);
    w.h.Step(10);
    EXPECT_TRUE(w.InScene("LoginScene"));
    // The login records the code even when it does not act on it, which shows that the answer did
    // arrive.
    EXPECT_EQ(w.login->code, code);
    EXPECT_FALSE(w.publisher.enteredGame);
    EXPECT_EQ(w.publisher.analyticsUser, "");
    // The declined code is left out here because it does change the screen: it shows the retry
    // text and enables the verification button.
    if (code != eng::kAntiAddictionDeclined) {
      EXPECT_EQ(w.LabelText(), kSignedIn) << "other codes change nothing visible";
      EXPECT_FALSE(w.login->FCMButton->interactable);
    }
  }
}

TEST(Login, AFailedLoginKeepsTheButtonAndOnlyThePlatformsErrorIsShown) {
  struct Case {
    const char* failing;  // the held call that fails
    eng::Error error;
    std::string label;  // what the status line shows afterwards
  };
  // The two named platform errors lead to the error text. The plain code 1 and the cloud's storage
  // error leave the not-signed-in text in place, although the login failed there too.
  const std::vector<Case> cases = {
      {"Login", {eng::kPlatformErrorCancelled, "用户取消了登录"}, kLoginError},
      {"Login", {1, "broken local store"}, kNotSignedIn},
      {"FetchProfile", {eng::kPlatformErrorNotSignedIn, "not signed in"}, kLoginError},
      {"LoginWithAccount", {eng::kCloudErrorStorage, "disk full"}, kNotSignedIn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + " " + std::to_string(c.error.code));
    LoginWorld w{{.signedIn = false}};
    ASSERT_TRUE(w.Answer());
    w.h.Step(3);
    ASSERT_EQ(w.LabelText(), kNotSignedIn);
    ASSERT_TRUE(w.login->LoginButton->interactable);

    // With both services holding their calls, each step of the login waits until the test fails or
    // releases it.
    w.publisher.hold = w.cloud.hold = true;
    ASSERT_TRUE(w.h.Press(w.login->LoginButton->Object()));
    // Each pass first tries to fail the named call, on the publisher and then on the cloud, and
    // stops as soon as one of them had it waiting. Otherwise the body answers whatever is held and
    // steps a frame, so the login moves on to its next call. This is how a later call such as
    // LoginWithAccount is reached; ten passes are the limit.
    for (int i = 0;
         i < 10 && !w.publisher.Fail(c.failing, c.error) && !w.cloud.Fail(c.failing, c.error);
         ++i) {
      w.publisher.ReleaseAll();
      w.cloud.ReleaseAll();
      w.h.Step();
    }
    w.h.Step(3);
    EXPECT_EQ(w.LabelText(), c.label);
    EXPECT_TRUE(w.login->LoginButton->interactable);
    // A login that failed at any of these calls must not go on to verification.
    EXPECT_TRUE(w.publisher.antiAddictionStarts.empty());

    // The button still works: the next try signs in both the platform and the cloud user.
    w.publisher.hold = w.cloud.hold = false;
    // The holds are lifted first, or the calls of this second try would wait unanswered.
    ASSERT_TRUE(w.h.Press(w.login->LoginButton->Object()));
    ASSERT_TRUE(w.StepUntil([&] { return !w.publisher.antiAddictionStarts.empty(); }));
    // A login through the button ends on this text, while a player who was already signed in sees
    // kSignedIn.
    EXPECT_EQ(w.LabelText(), kLoggedIn);
    // The cloud user's id is "user-" followed by the platform account's union id, so this ties the
    // two sign-ins to the same player.
    EXPECT_EQ(w.cloud.currentUserId, "user-fake-union-id");
    EXPECT_TRUE(w.publisher.account.has_value());
  }
}

TEST(Login, AVerificationAnswerAfterTheSceneChangedIsIgnored) {
  LoginWorld w;
  // The fake publisher now answers verification by itself, so the main scene is reached without a
  // call to AnswerAntiAddiction.
  w.publisher.autoAntiAddictionCode = eng::kAntiAddictionPassed;
  ASSERT_TRUE(w.Answer());
  ASSERT_TRUE(w.StepUntil([&] { return w.InScene("MainScene"); }));
  w.h.Step(2);
  // A scene load creates new objects with new ids, so an unchanged canvas id afterwards shows that
  // the main scene was not loaded again.
  const eng::ObjectId canvas = w.h.rt.Find("Canvas")->Id();
  const int entered = w.publisher.Count("AntiAddictionEnterGame");

  // The service still holds the old scene's callback; a late answer must reach nothing.
  w.publisher.AnswerAntiAddiction(eng::kAntiAddictionPassed);
  // Gives a scene load requested by the late answer some frames to take effect before the checks.
  w.h.Step(3);
  ASSERT_NE(w.h.rt.Find("Canvas"), nullptr);
  EXPECT_EQ(w.h.rt.Find("Canvas")->Id(), canvas) << "the main scene was loaded again";
  EXPECT_EQ(w.publisher.Count("AntiAddictionEnterGame"), entered);
}

}  // namespace
