#pragma once
// The publishing platform, locally: accounts in accounts.json of the data folder, the
// platform's sign-in and real-name panels drawn on the runtime's overlay, a notice board and a
// player feed as overlay panels (their texts from settings), and analytics appended as JSON
// lines {name, properties, time, user} to analytics.jsonl.
//
// Sign-in: Login() opens a panel with the display name (settings, else $USER) and 登录 / 取消;
// cancelling fails with kPlatformErrorCancelled. An account's union id is random and stays
// with the account. Real-name verification: the first Start for an account opens a panel;
// 确认 answers 500 (remembered for the account), 拒绝 answers 9002.
//
// Callbacks run on the main thread, never inside the call that caused them. Tokens never reach
// the log or the screen. Files are written by a worker thread; accounts.json (it holds the
// tokens) is private: mode 0600 in a 0700 folder, written whole through a temporary file that
// is synced before it replaces the old one.
//
// A damaged accounts.json is read as far as it can be. Unknown fields are ignored. An account
// whose token or verification cannot be read keeps its id, union id and name (with a new token;
// the verification is asked again); an entry without a readable id, union id or name is
// dropped while the signed-in account can be read; either way the old file is first copied
// aside (accounts.json.<date-time>.bad). When the file cannot be read at all, or some entry
// cannot and no readable account is the signed-in one (it may be the player's), nobody is
// signed in and the file is left untouched until the player answers a panel: 重试 reads it
// again, 新建账号 moves it aside and starts without it.
// Create after the runtime and destroy before it: the destructor closes the panels.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/publisher.h"
#include "services/Settings.h"

namespace services {

class Worker;

class LocalPublisher : public eng::Publisher {
 public:
  // `syncToDisk` false: the accounts file is written without waiting for the disk (a folder
  // thrown away afterwards).
  LocalPublisher(eng::Runtime& rt, const LocalAccountKnobs& account, const std::string& dataDir,
                 bool syncToDisk = true);
  ~LocalPublisher() override;

  void Initialize(const eng::PlatformSettings& s) override;
  std::optional<eng::PlatformAccount> CurrentAccount() override;
  eng::Async<eng::Result<eng::PlatformAccount>> Login() override;
  eng::Async<eng::Result<eng::PlatformProfile>> FetchProfile() override;
  void LogOutAccount() override;
  void AntiAddictionInitialize(const eng::AntiAddictionConfig& config,
                               std::function<void(int code)> onResult,
                               std::function<void(const std::string&)> onError) override;
  void AntiAddictionStart(const std::string& unionId, bool usePlatformLogin) override;
  void AntiAddictionEnterGame() override;
  void AntiAddictionLogOut() override;
  void OpenNotice(std::function<void(bool ok, const std::string& error)> done) override;
  void OpenFeed(bool landscape) override;
  void SetAnalyticsUser(const std::string& userId, const std::string& name) override;
  void TrackEvent(const std::string& name, const std::string& propertiesJson) override;

  // Called on the main thread whenever an account becomes the signed-in one (a confirmed
  // sign-in); the composition uses it to sign in the cloud user bound to the account.
  void SetSignInHook(std::function<void(const eng::PlatformProfile&)> hook) {
    onSignIn_ = std::move(hook);
  }

  std::optional<eng::PlatformProfile> CurrentProfile();  // of the signed-in account, at once
  std::string DisplayName() const;                       // what the sign-in panel offers
  void WaitIdle();         // every file write made so far is done (tests)
  bool PanelOpen() const;  // some platform panel is on screen

 private:
  struct Account {
    std::string id, unionId, displayName, token;
    bool verified = false;  // passed real-name verification
  };
  void LoadAccounts();            // sets damaged_ when the player must choose
  void SaveAccounts();            // snapshot written by the worker; nothing while damaged_
  std::string AsideName() const;  // accounts.json.<local date-time>.bad, not yet taken
  void ShowDamagedPanel(const std::string& note);
  void RetryDamaged();
  void StartOverDamaged();
  void OpenLoginPanel();
  Account* Current();
  void PostToMain(std::function<void()> fn);
  void ClosePanel(eng::ObjectId& id);
  void ShowTextPanel(eng::ObjectId& slot, const std::string& name, const std::string& title,
                     const std::string& body, eng::Vec2 size);
  void AnswerLogin(bool confirmed);
  void AnswerVerification(int code);

  eng::Runtime& rt_;
  LocalAccountKnobs account_;
  bool sync_;  // false: the accounts file is not waited for on the disk
  std::string accountsPath_, analyticsPath_;
  std::optional<eng::PlatformSettings> platform_;
  std::vector<Account> accounts_;
  std::string currentId_;
  std::string damaged_;           // why the file needs the player's choice; empty: it does not
  bool accountsWritable_ = true;  // false after a damaged file could not be moved aside

  std::optional<eng::Promise<eng::Result<eng::PlatformAccount>>> login_;
  eng::ObjectId loginPanel_, verifyPanel_, noticePanel_, feedPanel_, damagedPanel_;

  bool antiAddictionReady_ = false;
  eng::AntiAddictionConfig antiAddiction_;
  std::function<void(int)> onResult_;
  std::function<void(const std::string&)> onError_;
  std::string verifyingAccount_;

  std::string analyticsUser_, analyticsName_;
  std::function<void(const eng::PlatformProfile&)> onSignIn_;
  std::unique_ptr<Worker> files_;  // destroyed first: pending writes finish
};

}  // namespace services
