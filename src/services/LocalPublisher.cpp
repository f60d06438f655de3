#include "services/LocalPublisher.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/clock.h"
#include "services/OverlayUi.h"
#include "services/RandomId.h"
#include "services/Worker.h"

namespace eng {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kPlatformClosed = 503;

// Writes `text` to `path` through a temporary file and a rename, so a crash never leaves a
// half-written file.
bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      error = "cannot write " + tmp;
      return false;
    }
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    error = "cannot replace " + path + ": " + ec.message();
    return false;
  }
  return true;
}

std::string TimeText(const DateTime& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return buf;
}

}  // namespace

LocalPublisher::LocalPublisher(Runtime& rt, const Settings& settings, const std::string& dataDir)
    : rt_(rt),
      settings_(settings),
      accountsPath_((fs::path(dataDir) / "accounts.json").string()),
      analyticsPath_((fs::path(dataDir) / "analytics.jsonl").string()),
      files_(std::make_unique<Worker>()) {
  LoadAccounts();
}

LocalPublisher::~LocalPublisher() {
  for (ObjectId* id : {&loginPanel_, &verifyPanel_, &noticePanel_, &feedPanel_}) ClosePanel(*id);
  if (login_) login_->Set(Error{kPlatformClosed, "the platform is shutting down"});
  files_.reset();
}

void LocalPublisher::WaitIdle() {
  files_->WaitIdle();
}

bool LocalPublisher::PanelOpen() const {
  for (ObjectId id : {loginPanel_, verifyPanel_, noticePanel_, feedPanel_})
    if (rt_.Find(id)) return true;
  return false;
}

void LocalPublisher::PostToMain(std::function<void()> fn) {
  // The queue is the runtime's; posting never runs `fn` inside the current call.
  rt_.Tasks().Post(std::move(fn));
}

void LocalPublisher::ClosePanel(ObjectId& id) {
  OverlayUi::Close(rt_, id);
  id = {};
}

// ---------------------------------------------------------------- accounts on disk
void LocalPublisher::LoadAccounts() {
  std::ifstream in(accountsPath_, std::ios::binary);
  if (!in) return;  // no file yet: no account
  try {
    json j = json::parse(in);
    for (auto& a : j.at("accounts")) {
      Account acc{a.at("id").get<std::string>(), a.at("unionId").get<std::string>(),
                  a.at("displayName").get<std::string>(), a.at("token").get<std::string>(),
                  a.value("verified", false)};
      if (acc.id.empty() || acc.unionId.empty()) throw std::runtime_error("an account without id");
      accounts_.push_back(std::move(acc));
    }
    if (j.contains("current") && j["current"].is_string()) currentId_ = j["current"];
    if (!Current()) currentId_.clear();
  } catch (const std::exception& e) {
    accounts_.clear();
    currentId_.clear();
    std::string aside = accountsPath_ + ".bad";
    std::error_code ec;
    fs::rename(accountsPath_, aside, ec);
    accountsWritable_ = !ec;
    rt_.Logger().Error("platform accounts file " + accountsPath_ + " cannot be read (" + e.what() +
                       "); " +
                       (ec ? "it is left as it is and no account is saved this session"
                           : "it is kept as " + aside + " and a new one is started"));
  }
}

void LocalPublisher::SaveAccounts() {
  if (!accountsWritable_) return;
  json j;
  j["current"] = currentId_.empty() ? json(nullptr) : json(currentId_);
  j["accounts"] = json::array();
  for (auto& a : accounts_)
    j["accounts"].push_back({{"id", a.id},
                             {"unionId", a.unionId},
                             {"displayName", a.displayName},
                             {"token", a.token},
                             {"verified", a.verified}});
  std::string text = j.dump(2, ' ', false, json::error_handler_t::replace);
  files_->Post([this, text, path = accountsPath_] {
    std::string error;
    if (!WriteWhole(path, text, error)) rt_.Logger().Error("platform accounts: " + error);
  });
}

LocalPublisher::Account* LocalPublisher::Current() {
  for (auto& a : accounts_)
    if (a.id == currentId_) return &a;
  return nullptr;
}

std::string LocalPublisher::DisplayName() const {
  if (!settings_.loginDisplayName.empty()) return settings_.loginDisplayName;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return "玩家";
}

// ---------------------------------------------------------------- set-up and account
void LocalPublisher::Initialize(const PlatformSettings& s) {
  platform_ = s;
  rt_.Logger().Info("platform ready: client " + s.clientId + ", region " + s.region +
                    ", analytics " + (s.analyticsEnabled ? "on" : "off"));
}

std::optional<PlatformAccount> LocalPublisher::CurrentAccount() {
  if (Account* a = Current()) return PlatformAccount{a->id, a->token};
  return std::nullopt;
}

Async<Result<PlatformAccount>> LocalPublisher::Login() {
  auto [promise, async] = MakeAsync<Result<PlatformAccount>>();
  if (login_) {  // a second sign-in replaces the first
    login_->Set(Error{kPlatformErrorCancelled, "登录已取消"});
    ClosePanel(loginPanel_);
  }
  login_ = promise;

  GameObject& cover = OverlayUi::Cover(rt_, "PlatformLogin", 0.55f);
  loginPanel_ = cover.Id();
  GameObject& panel = OverlayUi::Panel(cover, {820, 640});
  OverlayUi::Label(panel, "Title", "平台账号登录", {0, 220}, {740, 80}, 56).bold = true;
  OverlayUi::Label(panel, "Name", "账号昵称\n" + DisplayName(), {0, 60}, {740, 180}, 48);
  OverlayUi::MakeButton(panel, "LoginConfirm", "登录", {-190, -180}, {320, 120}, "Green",
                        [this] { AnswerLogin(true); });
  OverlayUi::MakeButton(panel, "LoginCancel", "取消", {190, -180}, {320, 120}, "Red",
                        [this] { AnswerLogin(false); });
  return async;
}

void LocalPublisher::AnswerLogin(bool confirmed) {
  ClosePanel(loginPanel_);
  if (!login_) return;
  auto promise = *login_;
  login_.reset();
  if (!confirmed) {
    promise.Set(Error{kPlatformErrorCancelled, "用户取消了登录"});
    return;
  }
  std::string name = DisplayName();
  Account* acc = nullptr;
  for (auto& a : accounts_)
    if (a.displayName == name) acc = &a;
  if (!acc) {
    accounts_.push_back({RandomId128(), RandomId128(), name, RandomId128(), false});
    acc = &accounts_.back();
  }
  currentId_ = acc->id;
  SaveAccounts();
  rt_.Logger().Info("platform: signed in as " + acc->displayName);
  PlatformAccount signedIn{acc->id, acc->token};
  if (onSignIn_) onSignIn_(PlatformProfile{acc->unionId, acc->displayName});
  promise.Set(signedIn);
}

std::optional<PlatformProfile> LocalPublisher::CurrentProfile() {
  if (Account* a = Current()) return PlatformProfile{a->unionId, a->displayName};
  return std::nullopt;
}

Async<Result<PlatformProfile>> LocalPublisher::FetchProfile() {
  if (auto p = CurrentProfile()) return ReadyAsync(Result<PlatformProfile>(*p));
  return ReadyAsync(
      Result<PlatformProfile>(Error{kPlatformErrorNotSignedIn, "当前未登录平台账号"}));
}

void LocalPublisher::LogOutAccount() {
  currentId_.clear();
  SaveAccounts();
  rt_.Logger().Info("platform: signed out");
}

// ---------------------------------------------------------------- real-name verification
void LocalPublisher::AntiAddictionInitialize(const AntiAddictionConfig& config,
                                             std::function<void(int)> onResult,
                                             std::function<void(const std::string&)> onError) {
  antiAddiction_ = config;
  onResult_ = std::move(onResult);
  onError_ = std::move(onError);
  antiAddictionReady_ = true;
}

void LocalPublisher::AntiAddictionStart(const std::string& unionId, bool usePlatformLogin) {
  (void)usePlatformLogin;
  if (!antiAddictionReady_) {
    rt_.Logger().Error("real-name verification started before it was initialised");
    return;
  }
  Account* acc = nullptr;
  for (auto& a : accounts_)
    if (a.unionId == unionId) acc = &a;
  if (!acc) {
    auto onError = onError_;
    if (onError) PostToMain([onError] { onError("未找到该账号,无法进行实名认证"); });
    return;
  }
  if (acc->verified) {  // verified once: the service remembers it
    AnswerVerification(kAntiAddictionPassed);
    return;
  }
  ClosePanel(verifyPanel_);
  verifyingAccount_ = acc->id;
  GameObject& cover = OverlayUi::Cover(rt_, "RealNameVerification", 0.6f);
  verifyPanel_ = cover.Id();
  GameObject& panel = OverlayUi::Panel(cover, {900, 820});
  OverlayUi::Label(panel, "Title", "实名认证", {0, 320}, {800, 80}, 60).bold = true;
  OverlayUi::Label(panel, "Body",
                   "根据国家相关规定,进入游戏前\n需要完成实名认证。\n\n玩家:" + acc->displayName +
                       "\n\n(本地模拟认证,不收集任何个人信息)",
                   {0, 60}, {820, 420}, 42);
  OverlayUi::MakeButton(panel, "VerifyConfirm", "确认", {-200, -300}, {340, 120}, "Green", [this] {
    ClosePanel(verifyPanel_);
    for (auto& a : accounts_)
      if (a.id == verifyingAccount_) a.verified = true;
    SaveAccounts();
    AnswerVerification(kAntiAddictionPassed);
  });
  OverlayUi::MakeButton(panel, "VerifyDecline", "拒绝", {200, -300}, {340, 120}, "Red", [this] {
    ClosePanel(verifyPanel_);
    AnswerVerification(kAntiAddictionDeclined);
  });
}

void LocalPublisher::AnswerVerification(int code) {
  auto cb = onResult_;
  if (cb) PostToMain([cb, code] { cb(code); });
}

void LocalPublisher::AntiAddictionEnterGame() {
  rt_.Logger().Info("real-name verification: play begins");
}

void LocalPublisher::AntiAddictionLogOut() {
  ClosePanel(verifyPanel_);
  verifyingAccount_.clear();
}

// ---------------------------------------------------------------- notice board and feed
void LocalPublisher::ShowTextPanel(ObjectId& slot, const std::string& name,
                                   const std::string& title, const std::string& body, Vec2 size) {
  ClosePanel(slot);
  GameObject& cover = OverlayUi::Cover(rt_, name, 0.55f);
  slot = cover.Id();
  GameObject& panel = OverlayUi::Panel(cover, size);
  OverlayUi::Label(panel, "Title", title, {0, size.y / 2 - 90}, {size.x - 80, 80}, 58).bold = true;
  OverlayUi::Label(panel, "Body", body, {0, 20}, {size.x - 100, size.y - 340}, 42);
  ObjectId* where = &slot;
  OverlayUi::MakeButton(panel, name + "Close", "关闭", {0, -size.y / 2 + 110}, {340, 120}, "",
                        [this, where] { ClosePanel(*where); });
}

void LocalPublisher::OpenNotice(std::function<void(bool ok, const std::string& error)> done) {
  if (settings_.noticeText.empty()) {
    if (done) PostToMain([done] { done(false, "暂无公告"); });
    return;
  }
  ShowTextPanel(noticePanel_, "NoticeBoard", "公告", settings_.noticeText, {900, 1100});
  if (done) PostToMain([done] { done(true, ""); });
}

void LocalPublisher::OpenFeed(bool landscape) {
  Vec2 size = landscape ? Vec2{1000, 800} : Vec2{900, 1300};
  ShowTextPanel(feedPanel_, "PlayerFeed", "玩家社区", settings_.feedText, size);
}

// ---------------------------------------------------------------- analytics
void LocalPublisher::SetAnalyticsUser(const std::string& userId, const std::string& name) {
  analyticsUser_ = userId;
  analyticsName_ = name;
}

void LocalPublisher::TrackEvent(const std::string& name, const std::string& propertiesJson) {
  if (platform_ && !platform_->analyticsEnabled) return;
  json line = {{"name", name},
               {"properties", propertiesJson},
               {"time", TimeText(LocalNow(rt_))},
               {"user", analyticsUser_}};
  std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  files_->Post([this, text, path = analyticsPath_] {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
    out.flush();
    if (!out) rt_.Logger().Error("analytics: cannot append to " + path);
  });
}

}  // namespace eng
