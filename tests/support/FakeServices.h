#pragma once
// Controllable fakes of the cloud, the publishing platform and the advertising network for the
// game's tests. Each keeps a call log and a small in-memory state, and answers in one of two
// ways:
//   hold = false (default)  every call is answered at once; an awaiting task resumes in the
//                           next frame, as with a fast real service
//   hold = true             calls wait in a pending list until the test answers them, one by
//                           one, frame by frame: ReleaseNext(), Release("SaveObject"),
//                           FailNext(error), ReleaseAll()
// A call's effect on the fake's state (a stored object, a leaderboard value) is applied when
// it is answered, as a server would. Callbacks (anti-addiction, notice board, ad listeners) are
// posted to the runtime's task queue, so they run between frames on the main thread.
//
// Call log lines are "<Operation> <arguments>", e.g. "SaveObject PlayerData 3 Exp,AdExp",
// "UpdateStatistic DailyScore u1 4.12345", "TrackEvent #PlayGame {...}", "Interstitial.Load
// 100002". Called(fragment) and Count(prefix) search it.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/cloud.h"
#include "platform/engine.h"
#include "platform/publisher.h"
#include "platform/task.h"

namespace fake {

// ---------------------------------------------------------------- held answers
class PendingCalls {
 public:
  bool hold = false;
  std::vector<std::string> log;

  size_t Pending() const { return pending_.size(); }
  std::vector<std::string> PendingNames() const;
  bool ReleaseNext();                     // oldest first; false when none waits
  bool Release(const std::string& name);  // the oldest pending call of that operation
  bool FailNext(eng::Error e = {1, "fake failure"});
  bool Fail(const std::string& name, eng::Error e = {1, "fake failure"});
  int ReleaseAll();                                // answers every pending call, oldest first
  void DropAll();                                  // never answers what is pending
  bool Called(const std::string& fragment) const;  // some log line contains it
  int Count(const std::string& prefix) const;      // log lines starting with it

 protected:
  // Logs `line`; answers at once unless `hold` (then keeps it under `name`).
  void Add(const std::string& name, const std::string& line, std::function<void()> release,
           std::function<void(eng::Error)> fail);

 private:
  struct Call {
    std::string name;
    std::function<void()> release;
    std::function<void(eng::Error)> fail;
  };
  std::deque<Call> pending_;
};

// ---------------------------------------------------------------- cloud
class FakeCloud : public eng::Cloud, public PendingCalls {
 public:
  // state, open to tests
  std::optional<eng::CloudCredentials> credentials;                 // from Initialize
  std::map<std::string, eng::CloudUser> users;                      // by id
  std::string currentUserId;                                        // empty: nobody signed in
  std::map<std::string, eng::CloudObject> objects;                  // by "Class/id"
  std::map<std::string, std::map<std::string, double>> statistics;  // name → user → value
  bool keepBetterValue = true;  // an unforced update keeps the greater value

  // Signs in a user (created when new) without a call; returns it.
  eng::CloudUser& SignIn(const std::string& userId);
  // The stored object, or nullptr.
  const eng::CloudObject* Object(const std::string& className, const std::string& id) const;
  // Stores an object directly (a returning player's profile).
  void PutObject(eng::CloudObject obj);

  void Initialize(const eng::CloudCredentials& c) override;
  eng::Async<eng::Result<eng::CloudUser>> CurrentUser() override;
  eng::Async<eng::Result<eng::CloudUser>> LoginWithAccount(const std::string& unionId,
                                                           const std::string& name) override;
  eng::Async<eng::Status> SaveUser(eng::CloudUser& user) override;
  eng::Async<eng::Status> LogOut() override;
  eng::Async<eng::Result<std::string>> SaveObject(eng::CloudObject& obj) override;
  eng::Async<eng::Result<eng::CloudObject>> FetchObject(const std::string& className,
                                                        const std::string& id) override;
  eng::Async<eng::Status> UpdateStatistic(const eng::CloudUser& user, const std::string& statistic,
                                          double value, bool force) override;
  eng::Async<eng::Result<std::vector<eng::LeaderboardRow>>> GetResults(
      const std::string& statistic, int version, int skip, int limit,
      const std::vector<std::string>& includeUserKeys) override;
  eng::Async<eng::Result<std::vector<eng::LeaderboardRow>>> GetResultsAroundUser(
      const std::string& statistic, const eng::CloudUser& user, int version, int skip,
      int limit) override;

 private:
  std::vector<eng::LeaderboardRow> Ranked(const std::string& statistic,
                                          const std::vector<std::string>& keys) const;
  int nextId_ = 1;
};

// ---------------------------------------------------------------- publisher
class FakePublisher : public eng::Publisher, public PendingCalls {
 public:
  explicit FakePublisher(eng::Runtime& rt);

  std::optional<eng::PlatformSettings> settings;  // from Initialize
  // The signed-in account (signed in by default); reset() it for a player without one.
  std::optional<eng::PlatformAccount> account = eng::PlatformAccount{"fake-account", "fake-token"};
  eng::PlatformAccount loginAccount{"fake-account", "fake-token"};  // what Login signs in
  eng::PlatformProfile profile{"fake-union-id", "测试玩家"};

  // anti-addiction
  std::optional<eng::AntiAddictionConfig> antiAddictionConfig;
  std::optional<int> autoAntiAddictionCode;      // when set, every Start answers with it
  std::vector<std::string> antiAddictionStarts;  // union ids passed to Start
  bool enteredGame = false;
  bool antiAddictionLoggedOut = false;
  void AnswerAntiAddiction(int code);  // posts the result callback

  // notice board and feed: OpenNotice is a held call "OpenNotice" answered with these
  bool noticeOk = true;
  std::string noticeError = "公告加载失败";
  int feedOpened = 0;

  // analytics
  std::string analyticsUser, analyticsName;
  std::vector<std::pair<std::string, std::string>> events;  // name, properties

  void Initialize(const eng::PlatformSettings& s) override;
  std::optional<eng::PlatformAccount> CurrentAccount() override;
  eng::Async<eng::Result<eng::PlatformAccount>> Login() override;
  eng::Async<eng::Result<eng::PlatformProfile>> FetchProfile() override;
  void LogOutAccount() override;
  void AntiAddictionInitialize(const eng::AntiAddictionConfig& config,
                               std::function<void(int)> onResult,
                               std::function<void(const std::string&)> onError) override;
  void AntiAddictionStart(const std::string& unionId, bool usePlatformLogin) override;
  void AntiAddictionEnterGame() override;
  void AntiAddictionLogOut() override;
  void OpenNotice(std::function<void(bool, const std::string&)> done) override;
  void OpenFeed(bool landscape) override;
  void SetAnalyticsUser(const std::string& userId, const std::string& name) override;
  void TrackEvent(const std::string& name, const std::string& propertiesJson) override;

 private:
  void PostToMain(std::function<void()> fn);
  std::weak_ptr<eng::TaskQueue> queue_;
  std::function<void(int)> onResult_;
};

// ---------------------------------------------------------------- ads
// One created placement. The test reports through it; reports reach the listener between
// frames and never after the game destroyed its handle.
struct FakeAdSlot : std::enable_shared_from_this<FakeAdSlot> {
  enum class Kind { Banner, Interstitial, RewardVideo };
  Kind kind = Kind::Banner;
  std::string placementId;
  int width = 0, height = 0;
  bool alive = true;  // false once the game destroyed the handle
  int loads = 0, shows = 0, closes = 0;
  bool volumeOn = true;
  bool loaded = false;  // a loaded report was sent and not yet consumed by a show
  int ecpm = 0;
  std::shared_ptr<eng::BannerListener> banner;
  std::shared_ptr<eng::InterstitialListener> interstitial;
  std::shared_ptr<eng::RewardVideoListener> video;

  // reports (posted to the main thread; ignored once the handle is gone)
  void ReportLoaded();
  void ReportError(const std::string& text);
  void ReportExposed();   // banner
  void ReportClosed();    // all kinds
  void ReportRewarded();  // rewarded video
  void ReportShown();     // interstitial and video

  std::weak_ptr<eng::TaskQueue> queue;
  void Post(std::function<void()> fn);
};

class FakeAds : public eng::Ads {
 public:
  explicit FakeAds(eng::Runtime& rt);

  // autoAnswer: a load reports loaded (or, without fill, an error "no fill") by the next
  // frame; showing a video reports shown, rewarded and closed; showing an interstitial shown
  // and closed; a banner's LoadAndShow reports loaded and exposed.
  bool autoAnswer = true;
  bool fill = true;
  int ecpm = 120;

  std::vector<std::string> log;
  std::vector<std::string> toasts;
  std::string appId, actionSetId;
  bool attributionInitialized = false;
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> reportedEvents;
  std::vector<std::shared_ptr<FakeAdSlot>> banners, interstitials, videos;  // creation order

  bool Called(const std::string& fragment) const;
  int Count(const std::string& prefix) const;

  void Initialize(const std::string& appId) override;
  void AttributionInitialize(const std::string& actionSetId, const std::string& secretKey) override;
  void LogAction(const std::string& name) override;
  void ReportEvent(const std::string& name,
                   const std::map<std::string, std::string>& data) override;
  std::unique_ptr<eng::Banner> CreateBanner(const std::string& placementId, int width,
                                            int height) override;
  void PlaceBannerView(eng::Banner& banner) override;
  std::unique_ptr<eng::Interstitial> CreateInterstitial(const std::string& placementId) override;
  std::unique_ptr<eng::RewardVideo> CreateRewardVideo(const std::string& placementId) override;
  void Toast(const std::string& text) override;

 private:
  std::shared_ptr<FakeAdSlot> NewSlot(FakeAdSlot::Kind kind, const std::string& placementId);
  std::weak_ptr<eng::TaskQueue> queue_;
};

}  // namespace fake
