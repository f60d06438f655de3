#include "frontend/Login.h"

#include "frontend/DamagedStoreText.h"
#include "platform/cloud.h"
#include "platform/device.h"
#include "platform/publisher.h"
#include "platform/settings.h"

void Login::OnCreate() {
  // When the scene starts: both buttons bound and disabled until a step offers them.
  if (LoginButton) {
    LoginButton->onClick = [this] { eng::StartTask(*this, StartLogin()); };
    LoginButton->interactable = false;
  }
  if (FCMButton) {
    FCMButton->onClick = [this] { eng::StartTask(*this, TryFCM()); };
    FCMButton->interactable = false;
  }
}

namespace {
constexpr float kAccountCheckSeconds = 10;  // then the login button is offered anyway
}  // namespace

void Login::OnFrame() {
  if (!HasChecked && IsPlatformIni && IsFCMIni) {
    eng::StartTask(*this, CheckLogin());
    HasChecked = true;
  }
  // An account check that never answers must not hold the player here: signing in is the
  // way on (a late answer still takes its branch).
  if (AccountWait >= 0 && (AccountWait += Rt().DeltaTime()) > kAccountCheckSeconds) {
    AccountWait = -1;
    Rt().Logger().Warn("Login: the current-account query has not answered; offering the login");
    SetLabel("登陆异常\n请重试");
    if (LoginButton) LoginButton->interactable = true;
  }
}

void Login::StartCheck() {
  if (Started) return;
  Started = true;
  CheckTestMode();
  CloudIni();
  PlatformIni();
  eng::StartTask(*this, CheckLogin());
  FCMIni();
}

void Login::DoQuit() {
  Rt().Dev().Quit();
}

// ---------------------------------------------------------------- set-up steps

void Login::CheckTestMode() {
  const eng::CloudCredentials& set = Rt().Shared<eng::Settings>().Credentials(TestMode);
  MyClientId = set.clientId;
  MyClientToken = set.clientToken;
  MyServerURL = set.serverUrl;
  Rt().Logger().Info(std::string("Login: the ") + (TestMode ? "test" : "release") +
                     " credential set, client " + MyClientId);
}

void Login::CloudIni() {
  if (eng::Cloud* cloud = CloudService())
    cloud->Initialize({MyClientId, MyClientToken, MyServerURL});
}

void Login::PlatformIni() {
  eng::Publisher* publisher = PlatformService();
  if (!publisher) return;
  const eng::Settings& settings = Rt().Shared<eng::Settings>();
  eng::PlatformSettings s;
  s.clientId = MyClientId;
  s.clientToken = MyClientToken;
  s.serverUrl = MyServerURL;
  s.region = settings.region;
  s.analyticsEnabled = settings.analyticsEnabled;
  s.analyticsChannel = settings.analyticsChannel;
  s.analyticsVersion = settings.analyticsVersion;
  s.collectAdvertiserId = true;
  publisher->Initialize(s);
  IsPlatformIni = true;
}

void Login::FCMIni() {
  SetLabel("开始实名认证初始化");
  eng::Publisher* publisher = PlatformService();
  if (!publisher) return;
  eng::AntiAddictionConfig config;
  config.gameId = MyClientId;
  config.limitPlayTime = false;
  config.limitPayment = false;
  config.showSwitchAccount = true;
  // The service keeps the callback; it may answer after this scene is gone.
  eng::Weak<Login> self(this);
  publisher->AntiAddictionInitialize(
      config,
      [self](int resultCode) {
        if (Login* login = self.Get()) login->OnFCMResult(resultCode);
      },
      [](const std::string&) {});
  IsFCMIni = true;
}

// ---------------------------------------------------------------- account

eng::Task Login::CheckLogin() {
  eng::Cloud* cloud = CloudService();
  if (!cloud) co_return;
  // 1. Await the current account.
  AccountWait = 0;
  auto user = co_await cloud->CurrentUser();
  AccountWait = -1;
  if (!user && user.error().code == eng::kCloudErrorDamaged) {
    StoreDamaged(user.error().message);
    co_return;
  }
  if (!user && user.error().code != eng::kCloudErrorNotSignedIn) {
    Rt().Logger().Error("Login: the current-account query failed: " + user.error().message);
    // Signing in again is the way on.
    SetLabel("登陆异常\n请重试");
    if (LoginButton) LoginButton->interactable = true;
    co_return;
  }
  eng::Publisher* publisher = PlatformService();
  const bool signedIn = user.ok() && publisher && publisher->CurrentAccount().has_value();
  // 2. Signed in: on to the verification.
  if (signedIn) {
    SetLabel("已登录,正在跳转......");
    eng::StartTask(*this, TryFCM());
    co_return;
  }
  // 3. Nobody: offer the login button.
  SetLabel("当前未登录\n请点击下方的登录按钮\n没有平台账号用手机号也可");
  if (LoginButton) LoginButton->interactable = true;
}

eng::Task Login::StartLogin() {
  eng::Publisher* publisher = PlatformService();
  if (!publisher || !CloudService()) co_return;
  // 1. Await the platform login, then sign in the cloud store's user of that account.
  auto account = co_await publisher->Login();
  if (!account) {
    LoginFailed(account.error());
    co_return;
  }
  publisher = PlatformService();
  if (!publisher) co_return;
  auto profile = co_await publisher->FetchProfile();
  if (!profile) {
    LoginFailed(profile.error());
    co_return;
  }
  eng::Cloud* cloud = CloudService();
  if (!cloud) co_return;
  auto user = co_await cloud->LoginWithAccount(profile->unionId, profile->displayName);
  if (!user) {
    LoginFailed(user.error());
    co_return;
  }
  // 2. Say so, then verify.
  SetLabel("登陆成功");
  eng::StartTask(*this, TryFCM());
}

void Login::LoginFailed(const eng::Error& e) {
  Rt().Logger().Warn("Login: login failed (" + std::to_string(e.code) + " " + e.message + ")");
  if (e.code == eng::kCloudErrorDamaged) return StoreDamaged(e.message);
  // Only the platform's own errors are shown; the login button stays usable either way.
  if (eng::IsPlatformError(e)) SetLabel("登陆异常\n请重试");
}

// ---------------------------------------------------------------- real-name verification

eng::Task Login::TryFCM() {
  eng::Publisher* publisher = PlatformService();
  if (!publisher) co_return;
  // 1. Await a profile fetch.
  auto profile = co_await publisher->FetchProfile();
  if (!profile) {
    Rt().Logger().Error("Login: profile request failed: " + profile.error().message);
    co_return;
  }
  // 2. Keep the account's identity.
  unionid = profile->unionId;
  nickname = profile->displayName;
  // 3. Start the verification with the platform login.
  if ((publisher = PlatformService())) publisher->AntiAddictionStart(unionid, true);
}

void Login::OnFCMResult(int resultCode) {
  // 1. Keep the code.
  code = resultCode;
  eng::Publisher* publisher = PlatformService();
  // 2. Passed: play begins.
  if (code == eng::kAntiAddictionPassed) {
    SetLabel("实名认证成功!");
    if (publisher) {
      publisher->AntiAddictionEnterGame();
      publisher->SetAnalyticsUser(unionid, nickname);
    }
    Rt().LoadScene("MainScene");
    return;
  }
  // 3. Not completed: offer the retry.
  if (code == eng::kAntiAddictionDeclined) {
    SetLabel("实名认证未成功,请再次尝试!");
    if (FCMButton) FCMButton->interactable = true;
  }
  // 4. Any other code changes nothing else.
}

// ---------------------------------------------------------------- helpers

// The store file on this computer is damaged: say where it is, and offer no login that would
// only fail on it again.
void Login::StoreDamaged(const std::string& path) {
  Rt().Logger().Error("Login: the store " + path + " is damaged; nothing is signed in");
  SetLabel(DamagedStoreText(path));
  if (LoginButton) LoginButton->interactable = false;
}

void Login::SetLabel(const std::string& text) {
  if (Label) Label->text = text;
}

eng::Cloud* Login::CloudService() {
  eng::Cloud* cloud = Rt().Svc().cloud;
  if (!cloud) Rt().Logger().Error("Login: no cloud service");
  return cloud;
}

eng::Publisher* Login::PlatformService() {
  eng::Publisher* publisher = Rt().Svc().publisher;
  if (!publisher) Rt().Logger().Error("Login: no publishing platform");
  return publisher;
}
