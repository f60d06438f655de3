/*
 * Keeps the local platform accounts in memory and answers sign-in, real-name verification, notice,
 * feed and analytics calls with overlay panels and files in the data folder. The constructor loads
 * the accounts; from then on memory is what counts, and a change is turned into text on the
 * calling thread and handed to the worker to write. A non-empty damaged_ steers the flow: it
 * blocks saving and puts the damaged-file panel ahead of the sign-in panel until the player
 * chooses. A sign-in waits in login_ across these panels and is answered by a button, by a newer
 * sign-in or by the destructor.
 */
#include "services/LocalPublisher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/clock.h"
#include "services/OverlayUi.h"
#include "services/RandomId.h"
#include "services/Worker.h"

namespace services {

using namespace eng;  // the platform types these services implement

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The error code given to a sign-in that is still waiting when the publisher is destroyed.
constexpr int kPlatformClosed = 503;

// Writes `text` to `path` as a private file: a temporary beside it (mode 0600) is written,
// synced to the disk and renamed over the old file, and the rename is synced with the folder,
// so a crash leaves the old file or the new one, never a mix. The folder is made 0700 (a folder
// that cannot be is logged; the file itself is private all the same).
bool WritePrivate(const std::string& path, const std::string& text, bool sync, Log& log,
                  std::string& error) {
  const fs::path dir = fs::path(path).parent_path();
  // The result is not checked here: if the folder could not be made, opening the temporary below
  // fails and reports it.
  std::error_code ec;
  fs::create_directories(dir, ec);
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & 0777) != 0700 &&
      ::chmod(dir.c_str(), 0700) != 0)
    log.Warn("platform accounts: the folder " + dir.string() +
             " cannot be made private: " + std::strerror(errno));
  // The temporary must share the folder of the target, because a rename replaces a file in one
  // step only within the same file system.
  const std::string tmp = path + ".tmp";
  auto fail = [&](const std::string& what) {
    // The message is put together before the unlink, which may set errno itself.
    error = what + " " + tmp + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  };
  // O_TRUNC empties a temporary left from before, and O_NOFOLLOW makes the open fail if the name
  // is a symbolic link, so the tokens are not written through it to some other place.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail("cannot create");
  bool ok = ::fchmod(fd, 0600) == 0;  // a temporary left by a crash keeps its old mode
  // One write may take only part of the text, so `done` counts what has gone out. With 5000 bytes
  // and a first write of 4096, the second starts at offset 4096 and asks for the remaining 904. An
  // empty text skips the loop.
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // Interrupted by a signal before anything was written: the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, otherwise a write that makes no progress would loop forever.
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  // The contents must be on the disk before the rename; the other way round, a crash could leave
  // the final name on a file whose data never arrived.
  ok = ok && (!sync || ::fsync(fd) == 0);
  // Closed on failure as well, so the descriptor does not leak; an error that close reports also
  // counts, since some file systems report a failed write only then.
  if (::close(fd) != 0) ok = false;
  if (!ok) return fail("cannot write");
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot rename");
  if (!sync) return true;
  // The new file is already in place here, so a folder that cannot be opened for syncing does not
  // turn the result into a failure.
  if (int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    ::fsync(d);  // the rename itself reaches the disk
    ::close(d);
  }
  return true;
}

// A non-empty text field of an account entry.
std::optional<std::string> TextField(const json& entry, const char* key) {
  // A list element that is no object, a missing key, a value of another type and an empty string
  // all give nullopt; callers treat them alike as unreadable.
  if (!entry.is_object()) return std::nullopt;
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    return std::nullopt;
  return it->get<std::string>();
}

std::string TimeText(const DateTime& d) {
  // Local time without a zone offset. Four-digit years give 19 characters plus the terminator,
  // well within the buffer, and the zero padding makes the texts sort by time.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return buf;
}

}  // namespace

// The worker has to exist before LoadAccounts runs, because a repaired file is saved from there.
// Damage found now only sets damaged_; the panel waits for Initialize or Login.
LocalPublisher::LocalPublisher(Runtime& rt, const LocalAccountKnobs& account,
                               const std::string& dataDir, bool syncToDisk)
    : rt_(rt),
      account_(account),
      sync_(syncToDisk),
      accountsPath_((fs::path(dataDir) / "accounts.json").string()),
      analyticsPath_((fs::path(dataDir) / "analytics.jsonl").string()),
      files_(std::make_unique<Worker>()) {
  LoadAccounts();
}

// The panels go first because their buttons call back into this object. The worker goes while the
// other members still exist, since its jobs use sync_ and the runtime.
LocalPublisher::~LocalPublisher() {
  for (ObjectId* id : {&loginPanel_, &verifyPanel_, &noticePanel_, &feedPanel_, &damagedPanel_})
    ClosePanel(*id);
  if (login_) login_->Set(Error{kPlatformClosed, "the platform is shutting down"});
  files_.reset();
}

void LocalPublisher::WaitIdle() {
  files_->WaitIdle();
}

// A slot counts only while the runtime still finds its object, so an id left over from a panel
// that is gone does not count as open.
bool LocalPublisher::PanelOpen() const {
  for (ObjectId id : {loginPanel_, verifyPanel_, noticePanel_, feedPanel_, damagedPanel_})
    if (rt_.Find(id)) return true;
  return false;
}

void LocalPublisher::PostToMain(std::function<void()> fn) {
  // The queue is the runtime's; posting never runs `fn` inside the current call.
  rt_.Tasks().Post(std::move(fn));
}

// Takes the slot by reference and empties it, so the member no longer names the closed panel.
void LocalPublisher::ClosePanel(ObjectId& id) {
  OverlayUi::Close(rt_, id);
  id = {};
}

// ---------------------------------------------------------------- accounts on disk
void LocalPublisher::LoadAccounts() {
  // RetryDamaged calls this again on the same object: accounts kept from the last load would be
  // listed twice, and an old damaged_ would go on blocking saves.
  accounts_.clear();
  currentId_.clear();
  damaged_.clear();
  std::error_code ec;
  if (!fs::exists(accountsPath_, ec)) return;  // no file yet: no account
  Log& log = rt_.Logger();
  const std::string where = "platform accounts file " + accountsPath_;

  std::ifstream in(accountsPath_, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions turned off, bad JSON comes back as a discarded value, which is tested below.
  json j = json::parse(text, nullptr, false);
  // The order picks the most exact reason: a file that could not be opened leaves the stream
  // neither good nor at its end, and an empty text would also be discarded as JSON, so both are
  // tested before that.
  if (!in.good() && !in.eof())
    damaged_ = "it cannot be read";
  else if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    damaged_ = "it is empty";
  else if (j.is_discarded())
    damaged_ = "it is not JSON (cut short or overwritten)";
  else if (!j.is_object() || !j.contains("accounts") || !j["accounts"].is_array())
    damaged_ = "it holds no list of accounts";
  if (!damaged_.empty()) {
    log.Error(where + " cannot be read: " + damaged_ + "; it is left as it is until the player " +
              "chooses to retry or to start a new account");
    return;
  }

  // Two kinds of damage: `repaired` means an account was kept with a field replaced, `unreadable`
  // counts entries left out. Either one leads to a rewrite if loading gets that far.
  bool repaired = false;
  size_t unreadable = 0;
  const json& list = j["accounts"];
  for (size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[i];
    auto id = TextField(entry, "id"), unionId = TextField(entry, "unionId"),
         name = TextField(entry, "displayName");
    if (!id || !unionId || !name) {
      log.Error(where + ": account " + std::to_string(i + 1) +
                " has no readable id, union id or name");
      ++unreadable;
      continue;
    }
    // Starts as not verified, so an entry without that field is simply asked for verification and
    // does not count as repaired.
    Account acc{*id, *unionId, *name, "", false};
    if (auto token = TextField(entry, "token")) {
      acc.token = *token;
    } else {
      acc.token = RandomId128();
      repaired = true;
      log.Error(where + ": the token of account " + acc.displayName +
                " cannot be read; it gets a new one (a server that knew the old one refuses it)");
    }
    // Only a value of the wrong type is damage: "verified": "yes" leaves the account unverified
    // and causes a rewrite, while a missing field does neither.
    if (entry.contains("verified")) {
      if (entry["verified"].is_boolean()) {
        acc.verified = entry["verified"].get<bool>();
      } else {
        repaired = true;
        log.Warn(where + ": the real-name verification of account " + acc.displayName +
                 " cannot be read; it is asked again");
      }
    }
    accounts_.push_back(std::move(acc));
  }
  // null is what SaveAccounts writes when nobody is signed in, so it passes without a warning.
  if (j.contains("current")) {
    if (j["current"].is_string())
      currentId_ = j["current"].get<std::string>();
    else if (!j["current"].is_null())
      log.Warn(where + ": the signed-in account cannot be read; the player signs in again");
  }
  // An id that matches no loaded account means signed out; clearing it keeps it from being written
  // back by the next save.
  if (!Current()) currentId_.clear();

  // With three entries of which the second is unreadable, a `current` naming the first lets
  // loading go on without the second; a `current` naming the second stops here, and the file is
  // not rewritten.
  if (unreadable > 0 && !Current()) {
    // The player's own account may be one that cannot be read.
    damaged_ =
        std::to_string(unreadable) + " account(s) cannot be read and no readable one is signed in";
    log.Error(where + ": " + damaged_ + "; it is left as it is until the player chooses");
    return;
  }
  // The copy is made on this thread before the save is even queued, so the worker cannot replace
  // the old file first. damaged_ is empty at this point, so the save is not refused.
  if (repaired || unreadable > 0) {  // rewritten without the damage, the old file copied first
    std::string aside = AsideName();
    fs::copy_file(accountsPath_, aside, ec);
    if (!ec) ::chmod(aside.c_str(), 0600);  // it may hold tokens
    if (ec)
      log.Error(where + ": cannot keep a copy as " + aside + ": " + ec.message());
    else
      log.Info(where + ": the file as it was is kept as " + aside);
    SaveAccounts();
  }
}

// A second file set aside within the same second gets "-2" before ".bad", the next one "-3", so an
// earlier copy is not overwritten.
std::string LocalPublisher::AsideName() const {
  const DateTime d = LocalNow(rt_);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  std::string base = accountsPath_ + "." + stamp;
  std::string name = base + ".bad";
  std::error_code ec;
  for (int n = 2; fs::exists(name, ec); ++n) name = base + "-" + std::to_string(n) + ".bad";
  return name;
}

void LocalPublisher::SaveAccounts() {
  // While damaged_ is set, a save would overwrite the file the player may still repair.
  // accountsWritable_ stays false for the rest of the session once the old file could not be
  // moved, and changes then live in memory only.
  if (!accountsWritable_ || !damaged_.empty()) return;
  json j;
  j["current"] = currentId_.empty() ? json(nullptr) : json(currentId_);
  j["accounts"] = json::array();
  for (auto& a : accounts_)
    j["accounts"].push_back({{"id", a.id},
                             {"unionId", a.unionId},
                             {"displayName", a.displayName},
                             {"token", a.token},
                             {"verified", a.verified}});
  // Bytes that are not valid UTF-8, possible in a name taken from the environment, are replaced;
  // the default handler would throw.
  std::string text = j.dump(2, ' ', false, json::error_handler_t::replace);
  // Text and path are captured by value, so the job writes the accounts as they were at this call
  // and does not touch accounts_, which the main thread may be changing.
  files_->Post([this, text, path = accountsPath_] {
    std::string error;
    if (!WritePrivate(path, text, sync_, rt_.Logger(), error))
      rt_.Logger().Error("platform accounts: " + error);
  });
}

// The panel of a damaged accounts file: the file stays as it is until the player picks.
void LocalPublisher::ShowDamagedPanel(const std::string& note) {
  ClosePanel(damagedPanel_);
  GameObject& cover = OverlayUi::Cover(rt_, "AccountsDamaged", 0.6f);
  damagedPanel_ = cover.Id();
  GameObject& panel = OverlayUi::Panel(cover, {920, 1000});
  OverlayUi::Label(panel, "Title", "账号文件损坏", {0, 380}, {820, 80}, 60).bold = true;
  OverlayUi::Label(panel, "Body",
                   "本机的账号文件读不出来了,\n暂时找不到你的账号。\n旧文件原样保留,"
                   "原来的进度仍在本机。\n\n修好或还原文件后点「重试」;\n点「新建账号」"
                   "会把旧文件改名留存,\n换一个新账号开始。",
                   {0, 90}, {840, 460}, 40);
  OverlayUi::Label(panel, "Path", accountsPath_, {0, -185}, {840, 70}, 26);
  if (!note.empty())
    OverlayUi::Label(panel, "Note", note, {0, -255}, {840, 60}, 38, {0.8f, 0.15f, 0.1f, 1});
  OverlayUi::MakeButton(panel, "AccountsRetry", "重试", {-210, -380}, {340, 120}, "Green",
                        [this] { RetryDamaged(); });
  OverlayUi::MakeButton(panel, "AccountsNew", "新建账号", {210, -380}, {340, 120}, "Red",
                        [this] { StartOverDamaged(); });
}

// Loads the file afresh. Still damaged, the panel returns with a note; readable, a sign-in that
// was waiting gets its panel, and without one nothing more opens.
void LocalPublisher::RetryDamaged() {
  ClosePanel(damagedPanel_);
  LoadAccounts();
  if (!damaged_.empty()) {
    ShowDamagedPanel("仍然读不出来,请检查文件后再试");
    return;
  }
  rt_.Logger().Info("platform accounts file " + accountsPath_ + " read again");
  if (login_) OpenLoginPanel();
}

void LocalPublisher::StartOverDamaged() {
  ClosePanel(damagedPanel_);
  std::string aside = AsideName();
  std::error_code ec;
  fs::rename(accountsPath_, aside, ec);
  // If the move fails, the damaged file still sits at the path, so saving is turned off to keep it
  // from being overwritten.
  accountsWritable_ = !ec;
  if (!ec) ::chmod(aside.c_str(), 0600);  // it may hold tokens
  rt_.Logger().Warn("platform accounts file " + accountsPath_ + ": the player starts a new " +
                    "account; " +
                    (ec ? "the file cannot be moved (" + ec.message() +
                              "), so it is left as it is and no account is saved this session"
                        : "the old file is kept as " + aside));
  // Needed before the sign-in goes on: with damaged_ still set, SaveAccounts would write nothing
  // and the next Login would show this panel again.
  damaged_.clear();
  if (login_) OpenLoginPanel();
}

// The pointer leads into accounts_ and is valid only until the vector grows or is reloaded. An
// empty currentId_ matches no account, as loaded ids are never empty and new ones are random.
LocalPublisher::Account* LocalPublisher::Current() {
  for (auto& a : accounts_)
    if (a.id == currentId_) return &a;
  return nullptr;
}

// The fixed last choice keeps the name from being empty, which matters because LoadAccounts drops
// an entry with an empty name.
std::string LocalPublisher::DisplayName() const {
  if (!account_.displayName.empty()) return account_.displayName;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return "玩家";
}

// ---------------------------------------------------------------- set-up and account
void LocalPublisher::Initialize(const PlatformSettings& s) {
  platform_ = s;
  rt_.Logger().Info("platform ready: client " + s.clientId + ", region " + s.region +
                    ", analytics " + (s.analyticsEnabled ? "on" : "off"));
  // A Login made before this call may already have put the panel up; it is then left as it is.
  if (!damaged_.empty() && !rt_.Find(damagedPanel_)) ShowDamagedPanel("");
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
  // Stored before a panel opens, because AnswerLogin, RetryDamaged and StartOverDamaged look at
  // login_ to see whether a sign-in is waiting.
  login_ = promise;
  if (!damaged_.empty()) {
    if (!rt_.Find(damagedPanel_)) ShowDamagedPanel("");  // the sign-in panel follows the choice
  } else {
    OpenLoginPanel();
  }
  return async;
}

void LocalPublisher::OpenLoginPanel() {
  ClosePanel(loginPanel_);
  GameObject& cover = OverlayUi::Cover(rt_, "PlatformLogin", 0.55f);
  loginPanel_ = cover.Id();
  GameObject& panel = OverlayUi::Panel(cover, {820, 640});
  OverlayUi::Label(panel, "Title", "平台账号登录", {0, 220}, {740, 80}, 56).bold = true;
  OverlayUi::Label(panel, "Name", "账号昵称\n" + DisplayName(), {0, 60}, {740, 180}, 48);
  OverlayUi::MakeButton(panel, "LoginConfirm", "登录", {-190, -180}, {320, 120}, "Green",
                        [this] { AnswerLogin(true); });
  OverlayUi::MakeButton(panel, "LoginCancel", "取消", {190, -180}, {320, 120}, "Red",
                        [this] { AnswerLogin(false); });
}

void LocalPublisher::AnswerLogin(bool confirmed) {
  ClosePanel(loginPanel_);
  if (!login_) return;
  // login_ is emptied before the promise is answered, so whatever the hook or the answer sets off
  // finds no sign-in pending.
  auto promise = *login_;
  login_.reset();
  if (!confirmed) {
    promise.Set(Error{kPlatformErrorCancelled, "用户取消了登录"});
    return;
  }
  std::string name = DisplayName();
  Account* acc = nullptr;
  // The display name decides which account is signed in: the same name brings back its ids, token
  // and verification, another name makes a new account. If several share the name, the last one is
  // taken.
  for (auto& a : accounts_)
    if (a.displayName == name) acc = &a;
  if (!acc) {
    // The pointer is taken again after the insertion, since growing the vector may move its
    // elements.
    accounts_.push_back({RandomId128(), RandomId128(), name, RandomId128(), false});
    acc = &accounts_.back();
  }
  currentId_ = acc->id;
  SaveAccounts();
  rt_.Logger().Info("platform: signed in as " + acc->displayName);
  // Copied before the hook runs, so the answer does not depend on `acc` still being valid
  // afterwards. The hook comes before the answer, so the sign-in bound to it has been started when
  // the caller hears of success.
  PlatformAccount signedIn{acc->id, acc->token};
  if (onSignIn_) onSignIn_(PlatformProfile{acc->unionId, acc->displayName});
  promise.Set(signedIn);
}

std::optional<PlatformProfile> LocalPublisher::CurrentProfile() {
  if (Account* a = Current()) return PlatformProfile{a->unionId, a->displayName};
  return std::nullopt;
}

// Answers at once from memory; when nobody is signed in it fails and opens no panel.
Async<Result<PlatformProfile>> LocalPublisher::FetchProfile() {
  if (auto p = CurrentProfile()) return ReadyAsync(Result<PlatformProfile>(*p));
  return ReadyAsync(
      Result<PlatformProfile>(Error{kPlatformErrorNotSignedIn, "当前未登录平台账号"}));
}

void LocalPublisher::LogOutAccount() {
  // Only the mark of who is signed in goes. The account stays in the list with its token and
  // verification, so a later sign-in under the same name finds it again.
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

// Looks the account up by union id, whether or not it is the signed-in one. An unknown id goes to
// the error callback, a verified account is answered without a panel, and the others have to press
// a button.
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
    // The posted task holds its own copy, so it does not depend on this object or on a callback
    // installed later.
    auto onError = onError_;
    if (onError) PostToMain([onError] { onError("未找到该账号，无法进行实名认证"); });
    return;
  }
  if (acc->verified) {  // verified once: the service remembers it
    AnswerVerification(kAntiAddictionPassed);
    return;
  }
  ClosePanel(verifyPanel_);
  // The id is kept and not `acc`, because accounts_ may grow or be reloaded before the player
  // presses a button.
  verifyingAccount_ = acc->id;
  GameObject& cover = OverlayUi::Cover(rt_, "RealNameVerification", 0.6f);
  verifyPanel_ = cover.Id();
  GameObject& panel = OverlayUi::Panel(cover, {900, 820});
  OverlayUi::Label(panel, "Title", "实名认证", {0, 320}, {800, 80}, 60).bold = true;
  OverlayUi::Label(panel, "Body",
                   "根据国家相关规定，进入游戏前\n需要完成实名认证。\n\n玩家:" + acc->displayName +
                       "\n\n（本地模拟认证，不收集任何个人信息）",
                   {0, 60}, {820, 420}, 42);
  OverlayUi::MakeButton(panel, "VerifyConfirm", "确认", {-200, -300}, {340, 120}, "Green", [this] {
    ClosePanel(verifyPanel_);
    for (auto& a : accounts_)
      if (a.id == verifyingAccount_) a.verified = true;
    SaveAccounts();
    AnswerVerification(kAntiAddictionPassed);
  });
  // Declining stores nothing, so the next start for this account opens the panel again.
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
  // Takes the panel away without calling either callback; a verification already passed stays with
  // the account.
  ClosePanel(verifyPanel_);
  verifyingAccount_.clear();
}

// ---------------------------------------------------------------- notice board and feed
namespace {

// Lines that a text of `font` takes in `width` units: every "\n" line, wrapped by its length
// (a Chinese character is about one font size wide, a Latin one about half).
int LinesOf(const std::string& text, float width, int font) {
  int lines = 0;
  float run = 0;
  auto endLine = [&] {
    // A blank line has no width but still takes a line, hence the minimum of 1: "a\n\nb" gives 3.
    lines += std::max(1, static_cast<int>(std::ceil(run / width)));
    run = 0;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      endLine();
    } else if ((c & 0xC0) != 0x80) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so a Chinese
      // character of three bytes counts once. At font 42 and width 780, 18 of them take 756 units
      // and fit one line; 19 take 798 and need two.
      run += c < 0x80 ? font * 0.55f : static_cast<float>(font);
    }
  }
  // The last line has no "\n" to close it; an empty text therefore counts as one line.
  endLine();
  return lines;
}

}  // namespace

// A text panel as tall as its text needs (between a small card and most of the screen), with
// a close button that stands out from the panel.
void LocalPublisher::ShowTextPanel(ObjectId& slot, const std::string& name,
                                   const std::string& title, const std::string& body, Vec2 size) {
  ClosePanel(slot);
  GameObject& cover = OverlayUi::Cover(rt_, name, 0.55f);
  slot = cover.Id();
  constexpr int kFont = 42;
  const float bodyW = size.x - 120;
  const float bodyH = static_cast<float>(LinesOf(body, bodyW, kFont)) * kFont * 1.45f;
  // `size.y` comes in as the greatest height and must be at least 560, or the clamp has no valid
  // range. A body line takes 42 * 1.45 = 60.9 units: with a limit of 1500, one line gives 480.9,
  // raised to 560, ten give 1029, and twenty give 1638, cut to 1500.
  size.y = std::clamp(bodyH + 420, 560.0f, size.y);
  GameObject& panel = OverlayUi::Panel(cover, size);
  OverlayUi::Label(panel, "Title", title, {0, size.y / 2 - 100}, {size.x - 120, 80}, 58).bold =
      true;
  OverlayUi::Label(panel, "Body", body, {0, 10}, {bodyW, size.y - 400}, kFont);
  // The button is pressed long after this call returns, so `slot` must be a member of this object
  // and not a local variable of the caller.
  ObjectId* where = &slot;
  OverlayUi::MakeButton(panel, name + "Close", "关闭", {0, -size.y / 2 + 120}, {340, 120}, "Red",
                        [this, where] { ClosePanel(*where); });
}

void LocalPublisher::OpenNotice(std::function<void(bool ok, const std::string& error)> done) {
  if (account_.noticeText.empty()) {
    if (done) PostToMain([done] { done(false, "暂无公告"); });
    return;
  }
  ShowTextPanel(noticePanel_, "NoticeBoard", "公告", account_.noticeText, {900, 1500});
  // Reports that the board was opened; it does not wait for the player to close it.
  if (done) PostToMain([done] { done(true, ""); });
}

void LocalPublisher::OpenFeed(bool landscape) {
  Vec2 size = landscape ? Vec2{1000, 800} : Vec2{900, 1500};
  ShowTextPanel(feedPanel_, "PlayerFeed", "玩家社区", account_.feedText, size);
}

// ---------------------------------------------------------------- analytics
void LocalPublisher::SetAnalyticsUser(const std::string& userId, const std::string& name) {
  analyticsUser_ = userId;
  analyticsName_ = name;
}

void LocalPublisher::TrackEvent(const std::string& name, const std::string& propertiesJson) {
  // Until Initialize has supplied the settings, events are recorded.
  if (platform_ && !platform_->analyticsEnabled) return;
  // The properties go in as a string and are not parsed, so a reader of the file has to parse that
  // field a second time. Time and user are fixed here, at the call, and not when the worker
  // writes.
  json line = {{"name", name},
               {"properties", propertiesJson},
               {"time", TimeText(LocalNow(rt_))},
               {"user", analyticsUser_}};
  // Without indentation, and with line breaks inside strings escaped, an event stays on one line.
  std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  files_->Post([this, text, path = analyticsPath_] {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
    // The stream buffers its output; without the flush a full disk might show only when the stream
    // is destroyed, after the check below.
    out.flush();
    if (!out) rt_.Logger().Error("analytics: cannot append to " + path);
  });
}

}  // namespace services
