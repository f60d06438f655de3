// The local publishing platform: sign-in and real-name panels on the overlay, accounts that
// survive a restart, notice board, analytics lines.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "services/LocalPublisher.h"
#include "support/Harness.h"

using eng::LocalPublisher;

namespace {

struct PublisherTest : ::testing::Test {
  TempDir dir;
  Harness h;
  eng::Settings settings;
  std::unique_ptr<LocalPublisher> pub;
  std::vector<int> codes;

  PublisherTest() {
    settings.loginDisplayName = "小明";
    Restart();
  }
  void Restart() {
    pub.reset();
    pub = std::make_unique<LocalPublisher>(h.rt, settings, dir.str());
    pub->AntiAddictionInitialize({"client"}, [this](int c) { codes.push_back(c); }, {});
  }
  // Opens the sign-in panel, presses one of its buttons, and returns the answer.
  eng::Result<eng::PlatformAccount> LoginPressing(const std::string& button) {
    auto a = pub->Login();
    h.Step();
    EXPECT_TRUE(h.HasText("小明"));
    EXPECT_TRUE(h.Press(button)) << button;
    h.Step();
    EXPECT_TRUE(a.Ready());
    EXPECT_FALSE(pub->PanelOpen());
    return Answer(a);
  }
};

}  // namespace

TEST_F(PublisherTest, CancellingTheSignInPanelIsAPlatformError) {
  EXPECT_FALSE(pub->CurrentAccount());
  auto r = LoginPressing("LoginCancel");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(eng::IsPlatformError(r.error()));
  EXPECT_EQ(r.error().code, eng::kPlatformErrorCancelled);
  EXPECT_FALSE(pub->CurrentAccount());
  auto profile = Answer(pub->FetchProfile());
  ASSERT_FALSE(profile.ok());
  EXPECT_TRUE(eng::IsPlatformError(profile.error()));
}

TEST_F(PublisherTest, TheAccountAndItsUnionIdSurviveARestartAndALogOut) {
  auto r = LoginPressing("LoginConfirm");
  ASSERT_TRUE(r.ok());
  auto profile = Answer(pub->FetchProfile());
  ASSERT_TRUE(profile.ok());
  EXPECT_EQ(profile.value().displayName, "小明");
  const std::string unionId = profile.value().unionId;
  EXPECT_EQ(unionId.size(), 32u);

  pub->WaitIdle();
  Restart();
  ASSERT_TRUE(pub->CurrentAccount());
  EXPECT_EQ(pub->CurrentAccount()->accountId, r.value().accountId);
  EXPECT_EQ(Answer(pub->FetchProfile()).value().unionId, unionId);

  pub->LogOutAccount();
  pub->WaitIdle();
  Restart();
  EXPECT_FALSE(pub->CurrentAccount());
  ASSERT_TRUE(LoginPressing("LoginConfirm").ok());  // the same name signs in the same account
  EXPECT_EQ(Answer(pub->FetchProfile()).value().unionId, unionId);
}

TEST_F(PublisherTest, RealNameVerificationAnswers9002OnDeclineThen500OnConfirmAndRemembersIt) {
  ASSERT_TRUE(LoginPressing("LoginConfirm").ok());
  const std::string unionId = Answer(pub->FetchProfile()).value().unionId;

  pub->AntiAddictionStart(unionId, true);
  h.Step();
  EXPECT_TRUE(h.HasText("实名认证"));
  EXPECT_TRUE(codes.empty());
  ASSERT_TRUE(h.Press("VerifyDecline"));
  h.Step();
  EXPECT_EQ(codes, std::vector<int>{eng::kAntiAddictionDeclined});

  pub->AntiAddictionStart(unionId, true);
  h.Step();
  ASSERT_TRUE(h.Press("VerifyConfirm"));
  h.Step();
  EXPECT_EQ(codes, (std::vector<int>{eng::kAntiAddictionDeclined, eng::kAntiAddictionPassed}));
  EXPECT_FALSE(pub->PanelOpen());

  pub->WaitIdle();
  Restart();
  codes.clear();
  pub->AntiAddictionStart(unionId, true);  // verified once: no panel this time
  EXPECT_TRUE(codes.empty());              // never inside the call
  h.Step();
  EXPECT_FALSE(pub->PanelOpen());
  EXPECT_EQ(codes, std::vector<int>{eng::kAntiAddictionPassed});
}

TEST_F(PublisherTest, NoticeBoardShowsTheSettingsTextAndReportsThroughTheCallback) {
  settings.noticeText = "今日维护公告";
  Restart();
  std::vector<std::pair<bool, std::string>> answers;
  pub->OpenNotice([&](bool ok, const std::string& e) { answers.emplace_back(ok, e); });
  EXPECT_TRUE(answers.empty());
  h.Step();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].first);
  EXPECT_TRUE(h.HasText("今日维护公告"));
  ASSERT_TRUE(h.Press("NoticeBoardClose"));
  EXPECT_FALSE(h.HasText("今日维护公告"));

  settings.noticeText.clear();
  Restart();
  pub->OpenNotice([&](bool ok, const std::string& e) { answers.emplace_back(ok, e); });
  h.Step();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[1].first);
  EXPECT_FALSE(answers[1].second.empty());
}

TEST_F(PublisherTest, EachEventIsOneJsonLineWithItsPropertiesTextUnchanged) {
  const std::string props = "{\"#Score\":\"101\", \"#Time\":\"0.50\", \"#Revive\":\"0\"}";
  pub->SetAnalyticsUser("union-1", "小明");
  pub->TrackEvent("#PlayGame", props);
  pub->TrackEvent("#WatchAd", "{\"#AdType\":\"Banner\", \"#AdPos\":\"Auto\"}");
  pub->WaitIdle();

  std::ifstream in(dir.path / "analytics.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "#PlayGame");
  EXPECT_EQ(lines[0]["properties"], props);
  EXPECT_EQ(lines[0]["user"], "union-1");
  EXPECT_EQ(lines[0]["time"].get<std::string>().size(), 19u);
  EXPECT_EQ(lines[1]["name"], "#WatchAd");
}

TEST_F(PublisherTest, TokensNeverReachTheLogOrTheScreen) {
  eng::PlatformSettings ps;
  ps.clientId = "ClientIdForTheTest";
  ps.clientToken = "SecretClientToken0000000000000000000000x";
  ps.region = "CN";
  pub->Initialize(ps);
  auto r = LoginPressing("LoginConfirm");
  ASSERT_TRUE(r.ok());
  ASSERT_FALSE(r.value().token.empty());
  for (auto& line : h.rt.Logger().Lines()) {
    EXPECT_EQ(line.find(ps.clientToken), std::string::npos) << line;
    EXPECT_EQ(line.find(r.value().token), std::string::npos) << line;
  }
  for (auto& t : h.Texts()) EXPECT_EQ(t.find(r.value().token), std::string::npos);
}

TEST_F(PublisherTest, AnUnreadableAccountsFileIsKeptAsideAndTheGameStartsSignedOut) {
  pub.reset();
  std::ofstream(dir.path / "accounts.json") << "{\"accounts\": [ {\"id\": 3 ";
  Restart();
  EXPECT_FALSE(pub->CurrentAccount());
  EXPECT_TRUE(h.rt.Logger().Contains("cannot be read"));
  EXPECT_TRUE(std::filesystem::exists(dir.path / "accounts.json.bad"));
  ASSERT_TRUE(LoginPressing("LoginConfirm").ok());  // and a new account still works
}
