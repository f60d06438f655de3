/*
 * In-memory cloud, publisher and ad services for tests, with every answer under the test's
 * control. A call that returns an Async, or opens the notice, hands Add a log line and two
 * closures: one works out the answer and changes the stored state, the other delivers an error.
 * With hold off the first runs at once; with hold on both wait until the test releases, fails or
 * drops the call. Publisher callbacks and ad reports take another path: they are posted to the
 * runtime's task queue through a weak pointer, so they arrive when that queue runs and are dropped
 * once it is gone.
 */
#include "support/FakeServices.h"

#include <algorithm>
#include <sstream>

namespace fake {

// ---------------------------------------------------------------- held answers
std::vector<std::string> PendingCalls::PendingNames() const {
  // Oldest first, one entry per held call, so a name called twice appears twice.
  std::vector<std::string> out;
  for (auto& c : pending_) out.push_back(c.name);
  return out;
}

// The line is logged when the call is made, not when it is answered, so the log keeps call order
// even if the test answers out of order. With hold off, release runs before Add returns and fail
// is discarded.
void PendingCalls::Add(const std::string& name, const std::string& line,
                       std::function<void()> release, std::function<void(eng::Error)> fail) {
  log.push_back(line);
  // hold is read once per call: switching it off later does not answer calls already waiting, and
  // a new call then overtakes them.
  if (!hold) {
    release();
    return;
  }
  pending_.push_back({name, std::move(release), std::move(fail)});
}

bool PendingCalls::ReleaseNext() {
  if (pending_.empty()) return false;
  // Moved out and popped before it runs, so if the answer leads to another call being added or
  // released, the queue no longer contains this one.
  Call c = std::move(pending_.front());
  pending_.pop_front();
  c.release();
  return true;
}

// Answers the oldest waiting call with exactly this name and leaves the others in order. With
// SaveUser, SaveObject, SaveUser waiting, Release("SaveUser") leaves SaveObject, SaveUser. False
// means no such call was waiting.
bool PendingCalls::Release(const std::string& name) {
  auto it =
      std::find_if(pending_.begin(), pending_.end(), [&](const Call& c) { return c.name == name; });
  if (it == pending_.end()) return false;
  // Taken out before the erase, which destroys the element and makes the iterator invalid.
  Call c = std::move(*it);
  pending_.erase(it);
  c.release();
  return true;
}

// Failing a call discards its release closure, so the state change in it never happens: a failed
// login signs nobody in. What the call did before Add stays done, such as clearing the caller's
// dirty keys.
bool PendingCalls::FailNext(eng::Error e) {
  if (pending_.empty()) return false;
  Call c = std::move(pending_.front());
  pending_.pop_front();
  c.fail(std::move(e));
  return true;
}

// Picks the call as Release does, by exact name and oldest first. When none matches, the error is
// dropped and the result is false.
bool PendingCalls::Fail(const std::string& name, eng::Error e) {
  auto it =
      std::find_if(pending_.begin(), pending_.end(), [&](const Call& c) { return c.name == name; });
  if (it == pending_.end()) return false;
  Call c = std::move(*it);
  pending_.erase(it);
  c.fail(std::move(e));
  return true;
}

// Runs until the queue is empty, so calls that get held while others are being released are
// answered and counted too.
int PendingCalls::ReleaseAll() {
  int n = 0;
  while (ReleaseNext()) ++n;
  return n;
}

// Neither closure of a dropped call runs, so these calls get no answer from here and change no
// stored state. Their log lines remain.
void PendingCalls::DropAll() {
  pending_.clear();
}

// Matches anywhere in a line, arguments included, so "Login" is also found in a LoginWithAccount
// line.
bool PendingCalls::Called(const std::string& fragment) const {
  return std::any_of(log.begin(), log.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

// rfind with position 0 can match only at the start of the line, which makes this a prefix test.
// "GetResults" also counts GetResultsAroundUser lines; "GetResults " with the space does not.
int PendingCalls::Count(const std::string& prefix) const {
  return static_cast<int>(std::count_if(
      log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

namespace {

// Commas without spaces, in the order given: {"a", "b"} becomes "a,b" and an empty list becomes
// "". Log lines built with it depend on the order in which keys were marked or asked for.
std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (auto& s : v) out += (out.empty() ? "" : ",") + s;
  return out;
}

// The classic locale keeps a global locale from putting separators into the number, and 15 digits
// keep large scores readable: 1234567 stays "1234567", where the default precision of 6 gives
// "1.23457e+06".
std::string FormatValue(double v) {
  std::ostringstream o;
  o.imbue(std::locale::classic());
  o.precision(15);
  o << v;
  return o.str();
}

// Applies only the dirty keys of `from` onto `to`.
void ApplyDirty(const eng::CloudRecord& from, eng::CloudRecord& to) {
  // Other keys of `to` keep their values even where `from` differs, so two saves of different keys
  // do not undo each other. A dirty name without a value in `from` is skipped; it does not erase
  // the key.
  for (auto& k : from.dirty) {
    auto it = from.keys.find(k);
    if (it != from.keys.end()) to.keys[k] = it->second;
  }
}

// A held call that completes `p` with `answer()` on release and with the error on failure.
template <class T>
std::pair<std::function<void()>, std::function<void(eng::Error)>> Answer(
    eng::Promise<T> p, std::function<T()> answer) {
  // answer() is evaluated on release, not when the call is made, so it sees the state left by
  // whatever was answered before it. Both closures hold a copy of the promise, and a held call
  // runs at most one of them.
  return {[p, answer] { p.Set(answer()); }, [p](eng::Error e) { p.Set(T(std::move(e))); }};
}

}  // namespace

// ---------------------------------------------------------------- cloud
eng::CloudUser& FakeCloud::SignIn(const std::string& userId) {
  // Creates the record on first use; a known user keeps the keys saved earlier. This signs in at
  // once, without logging or holding anything.
  auto& u = users[userId];
  u.id = userId;
  currentUserId = userId;
  return u;
}

// Objects are keyed "className/id". The pointer leads into the store itself, and is null when
// there is no such object.
const eng::CloudObject* FakeCloud::Object(const std::string& className,
                                          const std::string& id) const {
  auto it = objects.find(className + "/" + id);
  return it == objects.end() ? nullptr : &it->second;
}

void FakeCloud::PutObject(eng::CloudObject obj) {
  // What is in the store counts as saved, so it carries no dirty keys.
  obj.dirty.clear();
  // Replaces an object with the same class and id as a whole, where SaveObject merges dirty keys.
  // std::move is just a cast here: the key is built from obj before the assignment takes its
  // contents.
  objects[obj.className + "/" + obj.id] = std::move(obj);
}

void FakeCloud::Initialize(const eng::CloudCredentials& c) {
  credentials = c;
  log.push_back("Initialize " + c.clientId + " " + c.serverUrl);
}

eng::Async<eng::Result<eng::CloudUser>> FakeCloud::CurrentUser() {
  auto [p, a] = eng::MakeAsync<eng::Result<eng::CloudUser>>();
  auto [release, fail] =
      Answer<eng::Result<eng::CloudUser>>(p, [this]() -> eng::Result<eng::CloudUser> {
        // Looked up on release, so a login or logout answered while this call was held decides the
        // result. An empty current id means signed out, whatever the users map holds.
        auto it = users.find(currentUserId);
        if (currentUserId.empty() || it == users.end())
          return eng::Error{eng::kCloudErrorNotSignedIn, "nobody is signed in"};
        eng::CloudUser u = it->second;
        u.dirty.clear();
        return u;
      });
  Add("CurrentUser", "CurrentUser", release, fail);
  return a;
}

eng::Async<eng::Result<eng::CloudUser>> FakeCloud::LoginWithAccount(const std::string& unionId,
                                                                    const std::string& name) {
  auto [p, a] = eng::MakeAsync<eng::Result<eng::CloudUser>>();
  auto [release, fail] = Answer<eng::Result<eng::CloudUser>>(p, [this, unionId]() {
    // The sign-in itself happens on release; until then, or if the call fails, the previous user
    // stays current. The id derives from the account alone ("u1" gives "user-u1"), so the same
    // account gets its saved record back, and the name goes only into the log.
    eng::CloudUser u = SignIn("user-" + unionId);
    u.dirty.clear();
    return eng::Result<eng::CloudUser>(u);
  });
  Add("LoginWithAccount", "LoginWithAccount " + unionId + " " + name, release, fail);
  return a;
}

eng::Async<eng::Status> FakeCloud::SaveUser(eng::CloudUser& user) {
  auto [p, a] = eng::MakeAsync<eng::Status>();
  // Copied before the clear below: the copy's dirty list says what to store and what to log. In
  // the other order the save would be empty.
  eng::CloudUser copy = user;
  // Cleared at the call, even if the answer is held, so keys changed from now on belong to the
  // next save. A failed save does not mark them dirty again.
  user.dirty.clear();
  auto [release, fail] = Answer<eng::Status>(p, [this, copy]() -> eng::Status {
    auto it = users.find(copy.id);
    // A save does not create users; they come from SignIn, or from the test filling the map.
    if (it == users.end()) return eng::Error{eng::kCloudErrorNotFound, "no such user"};
    ApplyDirty(copy, it->second);
    return eng::Done{};
  });
  Add("SaveUser", "SaveUser " + copy.id + " " + Join(copy.dirty), release, fail);
  return a;
}

eng::Async<eng::Status> FakeCloud::LogOut() {
  auto [p, a] = eng::MakeAsync<eng::Status>();
  auto [release, fail] = Answer<eng::Status>(p, [this]() -> eng::Status {
    // Only the current id is cleared. The user's record stays, so a later login finds its keys
    // again.
    currentUserId.clear();
    return eng::Done{};
  });
  Add("LogOut", "LogOut", release, fail);
  return a;
}

eng::Async<eng::Result<std::string>> FakeCloud::SaveObject(eng::CloudObject& obj) {
  auto [p, a] = eng::MakeAsync<eng::Result<std::string>>();
  if (obj.id.empty()) obj.id = std::to_string(nextId_++);  // the id is known once saved
  eng::CloudObject copy = obj;
  // Decided at the call, after the id is assigned. If a new object is saved twice while held, both
  // saves count as new, and the second just writes the same class and id again.
  bool isNew = !Object(obj.className, obj.id);
  obj.dirty.clear();
  auto [release, fail] =
      Answer<eng::Result<std::string>>(p, [this, copy, isNew]() -> eng::Result<std::string> {
        // Indexing creates the entry for a new object, whose class and id must then be filled in,
        // since ApplyDirty copies keys and nothing else.
        auto& stored = objects[copy.className + "/" + copy.id];
        if (isNew) {
          stored.className = copy.className;
          stored.id = copy.id;
        }
        ApplyDirty(copy, stored);
        return copy.id;
      });
  Add("SaveObject", "SaveObject " + copy.className + " " + copy.id + " " + Join(copy.dirty),
      release, fail);
  return a;
}

eng::Async<eng::Result<eng::CloudObject>> FakeCloud::FetchObject(const std::string& className,
                                                                 const std::string& id) {
  auto [p, a] = eng::MakeAsync<eng::Result<eng::CloudObject>>();
  auto [release, fail] = Answer<eng::Result<eng::CloudObject>>(
      p, [this, className, id]() -> eng::Result<eng::CloudObject> {
        // Read on release, so a save answered earlier is visible even if it was made after this
        // fetch. The caller gets a copy.
        const eng::CloudObject* o = Object(className, id);
        if (!o) return eng::Error{eng::kCloudErrorNotFound, "no such object"};
        return *o;
      });
  Add("FetchObject", "FetchObject " + className + " " + id, release, fail);
  return a;
}

eng::Async<eng::Status> FakeCloud::UpdateStatistic(const eng::CloudUser& user,
                                                   const std::string& statistic, double value,
                                                   bool force) {
  auto [p, a] = eng::MakeAsync<eng::Status>();
  // The id is copied because the closure may run after the caller's user object is gone.
  std::string userId = user.id;
  auto [release, fail] =
      Answer<eng::Status>(p, [this, userId, statistic, value, force]() -> eng::Status {
        auto& board = statistics[statistic];
        auto it = board.find(userId);
        // A first value is stored in any case. With keepBetterValue on and 50 stored, 40 is
        // ignored, 60 replaces it, and a forced 40 replaces it too; with it off the latest value
        // wins. The answer is success even when the value is ignored.
        if (it == board.end() || force || !keepBetterValue || value > it->second)
          board[userId] = value;
        return eng::Done{};
      });
  Add("UpdateStatistic",
      "UpdateStatistic " + statistic + " " + userId + " " + FormatValue(value) +
          (force ? " forced" : ""),
      release, fail);
  return a;
}

// Builds the whole board, best first, and leaves paging to the callers. An unknown statistic gives
// no rows. A user without a record still gets a row, and keys that a user lacks are left out of
// userKeys.
std::vector<eng::LeaderboardRow> FakeCloud::Ranked(const std::string& statistic,
                                                   const std::vector<std::string>& keys) const {
  std::vector<eng::LeaderboardRow> rows;
  auto it = statistics.find(statistic);
  if (it == statistics.end()) return rows;
  for (auto& [userId, value] : it->second) {
    eng::LeaderboardRow r;
    r.userId = userId;
    r.value = value;
    auto u = users.find(userId);
    if (u != users.end())
      for (auto& k : keys)
        if (auto* v = u->second.Get(k)) r.userKeys[k] = *v;
    rows.push_back(std::move(r));
  }
  // The stable sort keeps equal values in board order, so repeated queries rank them the same way.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& x, const auto& y) { return x.value > y.value; });
  // Ranks start at 0 and ties do not share one: values 50, 50, 30 get ranks 0, 1, 2.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].rank = static_cast<int>(i);
  return rows;
}

eng::Async<eng::Result<std::vector<eng::LeaderboardRow>>> FakeCloud::GetResults(
    const std::string& statistic, int version, int skip, int limit,
    const std::vector<std::string>& includeUserKeys) {
  using R = eng::Result<std::vector<eng::LeaderboardRow>>;
  auto [p, a] = eng::MakeAsync<R>();
  auto [release, fail] = Answer<R>(p, [this, statistic, skip, limit, includeUserKeys]() -> R {
    auto rows = Ranked(statistic, includeUserKeys);
    std::vector<eng::LeaderboardRow> out;
    // A negative skip counts as 0. With five rows, skip 2 and limit 2 give ranks 2 and 3, which
    // are places on the whole board, not on the page. A skip past the end or a limit of 0 gives an
    // empty list, not an error. The version is only logged.
    for (int i = std::max(skip, 0);
         i < static_cast<int>(rows.size()) && static_cast<int>(out.size()) < limit; ++i)
      out.push_back(rows[i]);
    return out;
  });
  Add("GetResults",
      "GetResults " + statistic + " " + std::to_string(version) + " " + std::to_string(skip) + " " +
          std::to_string(limit) + " " + Join(includeUserKeys),
      release, fail);
  return a;
}

eng::Async<eng::Result<std::vector<eng::LeaderboardRow>>> FakeCloud::GetResultsAroundUser(
    const std::string& statistic, const eng::CloudUser& user, int version, int skip, int limit) {
  using R = eng::Result<std::vector<eng::LeaderboardRow>>;
  auto [p, a] = eng::MakeAsync<R>();
  std::string userId = user.id;
  auto [release, fail] = Answer<R>(p, [this, statistic, userId, skip, limit]() -> R {
    // No keys are asked for, so these rows come without userKeys.
    auto rows = Ranked(statistic, {});
    std::vector<eng::LeaderboardRow> out;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].userId != userId) continue;
      // skip is an offset from the user's own row: at rank 3, skip -1 and limit 3 give ranks 2, 3,
      // 4. At rank 0 the position -1 is passed over without using up the limit, giving ranks 0, 1,
      // 2. A user who is not on the board gets an empty list.
      for (int j = static_cast<int>(i) + skip;
           j < static_cast<int>(rows.size()) && static_cast<int>(out.size()) < limit; ++j)
        if (j >= 0) out.push_back(rows[j]);
    }
    return out;
  });
  Add("GetResultsAroundUser",
      "GetResultsAroundUser " + statistic + " " + userId + " " + std::to_string(version) + " " +
          std::to_string(skip) + " " + std::to_string(limit),
      release, fail);
  return a;
}

// ---------------------------------------------------------------- publisher
FakePublisher::FakePublisher(eng::Runtime& rt) : queue_(rt.Tasks().weak_from_this()) {}

// The queue is held weakly, so the fake does not keep it alive; once it is gone, fn is dropped
// without running.
void FakePublisher::PostToMain(std::function<void()> fn) {
  if (auto q = queue_.lock()) q->Post(std::move(fn));
}

void FakePublisher::Initialize(const eng::PlatformSettings& s) {
  settings = s;
  log.push_back("Initialize " + s.clientId + " " + s.serverUrl + " " + s.region);
}

// Answered directly, not through Add, so hold has no effect here.
std::optional<eng::PlatformAccount> FakePublisher::CurrentAccount() {
  log.push_back("CurrentAccount");
  return account;
}

eng::Async<eng::Result<eng::PlatformAccount>> FakePublisher::Login() {
  using R = eng::Result<eng::PlatformAccount>;
  auto [p, a] = eng::MakeAsync<R>();
  auto [release, fail] = Answer<R>(p, [this]() -> R {
    // Set on release, so CurrentAccount shows the old state while a login is held, and a failed
    // login leaves it alone. loginAccount is read here too, so a test can still change it while
    // the call waits.
    account = loginAccount;
    return *account;
  });
  Add("Login", "Login", release, fail);
  return a;
}

eng::Async<eng::Result<eng::PlatformProfile>> FakePublisher::FetchProfile() {
  using R = eng::Result<eng::PlatformProfile>;
  auto [p, a] = eng::MakeAsync<R>();
  auto [release, fail] = Answer<R>(p, [this]() -> R {
    // Checked on release: LogOutAccount acts at once, so logging out while this call is held turns
    // its answer into the error.
    if (!account) return eng::Error{eng::kPlatformErrorNotSignedIn, "not signed in"};
    return profile;
  });
  Add("FetchProfile", "FetchProfile", release, fail);
  return a;
}

void FakePublisher::LogOutAccount() {
  log.push_back("LogOutAccount");
  account.reset();
}

void FakePublisher::AntiAddictionInitialize(const eng::AntiAddictionConfig& config,
                                            std::function<void(int)> onResult,
                                            std::function<void(const std::string&)> onError) {
  (void)onError;
  log.push_back("AntiAddictionInitialize " + config.gameId);
  antiAddictionConfig = config;
  // A later initialization replaces the callback. onError is not kept, so this fake reports
  // nothing through it.
  onResult_ = std::move(onResult);
}

void FakePublisher::AntiAddictionStart(const std::string& unionId, bool usePlatformLogin) {
  log.push_back("AntiAddictionStart " + unionId + (usePlatformLogin ? " platform" : ""));
  antiAddictionStarts.push_back(unionId);
  // The check is whether a code is set, so a code of 0 is also sent. When none is set, the test
  // answers itself with AnswerAntiAddiction.
  if (autoAntiAddictionCode) AnswerAntiAddiction(*autoAntiAddictionCode);
}

void FakePublisher::AnswerAntiAddiction(int code) {
  // The callback is copied now, so a replacement made before the queue runs does not redirect this
  // answer. Before initialization there is no callback, and nothing is posted.
  auto cb = onResult_;
  if (cb) PostToMain([cb, code] { cb(code); });
}

void FakePublisher::AntiAddictionEnterGame() {
  log.push_back("AntiAddictionEnterGame");
  enteredGame = true;
}

void FakePublisher::AntiAddictionLogOut() {
  log.push_back("AntiAddictionLogOut");
  antiAddictionLoggedOut = true;
}

void FakePublisher::OpenNotice(std::function<void(bool, const std::string&)> done) {
  // Adds a second step after the release: done is posted, so a test must release the call and then
  // let the task queue run before it sees the result.
  auto post = [this, done](bool ok, std::string err) {
    if (done) PostToMain([done, ok, err] { done(ok, err); });
  };
  // There are two ways to fail: a release with noticeOk false reports noticeError, and failing the
  // held call reports that error's message. noticeOk is read on release.
  Add(
      "OpenNotice", "OpenNotice", [this, post] { post(noticeOk, noticeOk ? "" : noticeError); },
      [post](eng::Error e) { post(false, e.message); });
}

void FakePublisher::OpenFeed(bool landscape) {
  log.push_back(std::string("OpenFeed ") + (landscape ? "landscape" : "portrait"));
  ++feedOpened;
}

void FakePublisher::SetAnalyticsUser(const std::string& userId, const std::string& name) {
  log.push_back("SetAnalyticsUser " + userId + " " + name);
  analyticsUser = userId;
  analyticsName = name;
}

void FakePublisher::TrackEvent(const std::string& name, const std::string& propertiesJson) {
  log.push_back("TrackEvent " + name + " " + propertiesJson);
  events.emplace_back(name, propertiesJson);
}

// ---------------------------------------------------------------- ads
void FakeAdSlot::Post(std::function<void()> fn) {
  // The posted report keeps the slot alive; `alive` tells whether the handle still exists.
  if (auto q = queue.lock()) q->Post([self = shared_from_this(), fn = std::move(fn)] { fn(); });
}

// alive is checked when the report is delivered, not when it is posted, so destroying the handle
// in between silences it. `loaded` also changes on delivery. A handle sets just the listener of
// its own kind, so the other pointers stay null.
void FakeAdSlot::ReportLoaded() {
  Post([this] {
    if (!alive) return;
    loaded = true;
    if (banner) banner->OnLoaded();
    if (interstitial) interstitial->OnLoaded();
    if (video) video->OnLoaded();
  });
}

// `loaded` is left as it was.
void FakeAdSlot::ReportError(const std::string& text) {
  Post([this, text] {
    if (!alive) return;
    if (banner) banner->OnError(text);
    if (interstitial) interstitial->OnError(text);
    if (video) video->OnError(text);
  });
}

// Among the automatic answers, only the banner's use this. For an interstitial or a video the test
// has to call it.
void FakeAdSlot::ReportExposed() {
  Post([this] {
    if (alive && banner) banner->OnExposed();
    if (alive && interstitial) interstitial->OnExposed();
    if (alive && video) video->OnExposed();
  });
}

void FakeAdSlot::ReportClosed() {
  Post([this] {
    if (!alive) return;
    if (banner) banner->OnClosed();
    if (interstitial) interstitial->OnClosed();
    if (video) video->OnClosed();
  });
}

// Only a reward video has a listener for this; on other slots the report does nothing.
void FakeAdSlot::ReportRewarded() {
  Post([this] {
    if (alive && video) video->OnRewarded();
  });
}

// Banners have no such report; their automatic answer ends with ReportExposed instead.
void FakeAdSlot::ReportShown() {
  Post([this] {
    if (alive && interstitial) interstitial->OnShown();
    if (alive && video) video->OnShown();
  });
}

namespace {

// Handles: they keep the slot (shared with FakeAds) and mark it dead when destroyed. Posted
// reports hold the slot too (through FakeAds' list), so a report after the handle is gone
// only sees alive == false.
// What every fake handle shares: the slot, the network's switches and log, and the slot's
// death with the handle.
template <class Handle>
class FakeHandle : public Handle {
 public:
  // Keeps a plain reference to the FakeAds, which must outlive any use of the handle, because
  // loads and shows write to its log and read its switches.
  FakeHandle(std::shared_ptr<FakeAdSlot> s, FakeAds& ads) : s_(std::move(s)), ads_(ads) {}
  ~FakeHandle() override { s_->alive = false; }

 protected:
  // Records a load; true when it is to be answered as loaded (automatic answers, a fill).
  // Without a fill it reports the error.
  bool LoadFills(const std::string& call) {
    ads_.log.push_back(call + " " + s_->placementId);
    ++s_->loads;
    // The log line and the count are already written, so an unanswered load can still be seen. The
    // test then reports the outcome itself through the slot.
    if (!ads_.autoAnswer) return false;
    if (!ads_.fill) {
      s_->ReportError("no fill");
      return false;
    }
    return true;
  }
  // Records a show; true when it is to be answered.
  bool ShowAnswers(const std::string& call) {
    ads_.log.push_back(call + " " + s_->placementId);
    ++s_->shows;
    return ads_.autoAnswer;
  }

  std::shared_ptr<FakeAdSlot> s_;
  FakeAds& ads_;
};

class FakeBanner : public FakeHandle<eng::Banner> {
 public:
  using FakeHandle::FakeHandle;
  // The slot shares ownership of the listener, so the listener can live on after the handle is
  // destroyed.
  void SetListener(std::shared_ptr<eng::BannerListener> l) override { s_->banner = std::move(l); }
  void LoadAndShow() override {
    // Counted before the fill is known, so a call that ends in "no fill" adds one to both shows
    // and loads.
    ++s_->shows;
    if (!LoadFills("Banner.LoadAndShow")) return;
    s_->ReportLoaded();
    s_->ReportExposed();
  }
  void Close() override {
    ads_.log.push_back("Banner.Close " + s_->placementId);
    ++s_->closes;
    // Reported even when autoAnswer is off. If the handle is destroyed before the queue runs,
    // OnClosed does not arrive.
    s_->ReportClosed();
  }
};

class FakeInterstitial : public FakeHandle<eng::Interstitial> {
 public:
  using FakeHandle::FakeHandle;
  void SetListener(std::shared_ptr<eng::InterstitialListener> l) override {
    s_->interstitial = std::move(l);
  }
  void Load() override {
    if (LoadFills("Interstitial.Load")) s_->ReportLoaded();
  }
  int Ecpm() const override { return s_->ecpm; }
  void Show() override {
    // Showing uses up the loaded ad at once, even if the show is left unanswered; the next
    // delivered ReportLoaded sets it again.
    s_->loaded = false;
    if (!ShowAnswers("Interstitial.Show")) return;
    s_->ReportShown();
    s_->ReportClosed();
  }
};

class FakeRewardVideo : public FakeHandle<eng::RewardVideo> {
 public:
  using FakeHandle::FakeHandle;
  void SetListener(std::shared_ptr<eng::RewardVideoListener> l) override {
    s_->video = std::move(l);
  }
  void SetVolume(bool on) override { s_->volumeOn = on; }
  void Load() override {
    if (LoadFills("RewardVideo.Load")) s_->ReportLoaded();
  }
  // Read from the slot at each call, so a test can change the price of an existing ad there.
  int Ecpm() const override { return s_->ecpm; }
  void Show() override {
    if (!ShowAnswers("RewardVideo.Show")) return;
    s_->ReportShown();
    // The reward is posted before the close, so a listener that settles on closing already knows
    // of it. To play a video closed early, switch autoAnswer off and call ReportShown and
    // ReportClosed.
    s_->ReportRewarded();
    s_->ReportClosed();
  }
};

}  // namespace

// weak_from_this gives a pointer that can be locked only if a shared_ptr already owns the task
// queue; otherwise every report would be dropped.
FakeAds::FakeAds(eng::Runtime& rt) : queue_(rt.Tasks().weak_from_this()) {}

// Matches anywhere in a line, so "Initialize" is also found in "AttributionInitialize"; Count,
// which looks at the start, keeps the two apart.
bool FakeAds::Called(const std::string& fragment) const {
  return std::any_of(log.begin(), log.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

int FakeAds::Count(const std::string& prefix) const {
  return static_cast<int>(std::count_if(
      log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

void FakeAds::Initialize(const std::string& id) {
  log.push_back("Initialize " + id);
  appId = id;
}

void FakeAds::AttributionInitialize(const std::string& setId, const std::string& secretKey) {
  (void)secretKey;  // a secret: not logged
  log.push_back("AttributionInitialize " + setId);
  actionSetId = setId;
  attributionInitialized = true;
}

void FakeAds::LogAction(const std::string& name) {
  log.push_back("LogAction " + name);
}

void FakeAds::ReportEvent(const std::string& name, const std::map<std::string, std::string>& data) {
  log.push_back("ReportEvent " + name);
  reportedEvents.emplace_back(name, data);
}

std::shared_ptr<FakeAdSlot> FakeAds::NewSlot(FakeAdSlot::Kind kind,
                                             const std::string& placementId) {
  auto s = std::make_shared<FakeAdSlot>();
  s->kind = kind;
  s->placementId = placementId;
  // Copied at creation: changing the FakeAds value later affects new slots, not existing ones.
  s->ecpm = ecpm;
  s->queue = queue_;
  return s;
}

std::unique_ptr<eng::Banner> FakeAds::CreateBanner(const std::string& placementId, int width,
                                                   int height) {
  log.push_back("CreateBanner " + placementId + " " + std::to_string(width) + "x" +
                std::to_string(height));
  auto s = NewSlot(FakeAdSlot::Kind::Banner, placementId);
  s->width = width;
  s->height = height;
  // The list shares the slot with the handle, so a test can still read its counts after the handle
  // is destroyed. Slots stay in creation order.
  banners.push_back(s);
  return std::make_unique<FakeBanner>(s, *this);
}

void FakeAds::PlaceBannerView(eng::Banner& banner) {
  (void)banner;
  log.push_back("PlaceBannerView");
}

std::unique_ptr<eng::Interstitial> FakeAds::CreateInterstitial(const std::string& placementId) {
  log.push_back("CreateInterstitial " + placementId);
  auto s = NewSlot(FakeAdSlot::Kind::Interstitial, placementId);
  interstitials.push_back(s);
  return std::make_unique<FakeInterstitial>(s, *this);
}

std::unique_ptr<eng::RewardVideo> FakeAds::CreateRewardVideo(const std::string& placementId) {
  log.push_back("CreateRewardVideo " + placementId);
  auto s = NewSlot(FakeAdSlot::Kind::RewardVideo, placementId);
  videos.push_back(s);
  return std::make_unique<FakeRewardVideo>(s, *this);
}

// Kept twice: the log places the toast among the other calls, and toasts holds the bare text for
// exact comparison.
void FakeAds::Toast(const std::string& text) {
  log.push_back("Toast " + text);
  toasts.push_back(text);
}

}  // namespace fake
