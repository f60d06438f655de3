/*
 * Lets the bot play the game in headless sessions and saves a numbered picture of each screen
 * worth showing, with an HTML index of them all. Run goes through three parts, each with a session
 * of its own. Within a part, Play alternates between frames of the bot and a list of watched
 * states; when one appears, the bot is held while Take draws the screen offscreen. Pictures and
 * failures add up over all the parts and decide the exit status.
 */
#ifdef SB_HAVE_SDL
#include "desktop/Tour.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "autoplay/HeadlessSession.h"
#include "autoplay/UiScan.h"
#include "data/DataManager.h"
#include "desktop/OffscreenView.h"
#include "desktop/ScriptedPointer.h"
#include "platform/ui.h"
#include "run/GameControl.h"

namespace desk {
namespace {

using autoplay::UiScan;

constexpr int kSettle = 24;                   // frames for a panel to pop in before its picture
// 28800 passes of Play's loop, eight minutes of play at 60 frames a second. A pass that takes a
// picture counts as one, however long the screen settles.
constexpr int64_t kPartFrames = 60 * 60 * 8;  // a part of the tour gives up after this

struct Shot {
  std::string file, zh, en;
};

// A state the tour waits for while the bot plays: when `seen` holds, the bot is held, `before`
// runs (it may press buttons or set records), the screen settles and is drawn.
struct Watch {
  std::string key, zh, en;
  std::function<bool(eng::Runtime&)> seen;
  int settle = kSettle;
  std::function<void()> before = {};
  // Set once the state has been caught, so that each watch gives at most one picture; Play reports
  // those still unset at its end as failures.
  bool taken = false;
};

// Null when there is no canvas or it has no DataManager, so callers test the result, or call
// Playing first, which does.
DataManager* Hub(eng::Runtime& rt) {
  eng::GameObject* canvas = rt.Find("Canvas");
  return canvas ? canvas->Get<DataManager>() : nullptr;
}

// Visible object at the path (see FindByPath).
bool Shows(eng::Runtime& rt, const std::string& path) {
  eng::GameObject* o = FindByPath(rt, path);
  return o && UiScan::Visible(*o);
}

// Looks at the overlay's direct children only and matches a part of the name, so any visible child
// whose name contains the fragment counts.
bool OverlayShows(eng::Runtime& rt, const std::string& fragment) {
  bool any = false;
  for (eng::GameObject* c : rt.Overlay().Children())
    if (c && UiScan::Visible(*c) && c->Name().find(fragment) != std::string::npos) any = true;
  return any;
}

// An interstitial or a rewarded video covers the screen.
bool FullAd(eng::Runtime& rt) {
  return OverlayShows(rt, "AdInterstitial") || OverlayShows(rt, "AdRewardVideo");
}

// The main menu with nothing over it.
bool BareMenu(eng::Runtime& rt) {
  eng::GameObject* menu = FindByPath(rt, "Canvas/Menu");
  if (!menu || !UiScan::Visible(*menu) || Shows(rt, "Canvas/Menu/Loading")) return false;
  // A visible child with "Show" in its name is taken for an open panel, unless it carries a
  // Button: names such as IntroductionShow or NoticeShow belong to things the tour presses to open
  // a screen.
  for (eng::GameObject* c : menu->Children())
    if (c && UiScan::Visible(*c) && c->Name().find("Show") != std::string::npos &&
        c->Get<eng::Button>() == nullptr)
      return false;
  // These two panels have no "Show" in their names, so the loop above would miss them.
  for (const char* s : {"Ranking", "Introduction"})
    if (Shows(rt, std::string("Canvas/Menu/") + s)) return false;
  // The three names let through are matched whole; anything else visible on the overlay, a toast
  // included, means that the menu is not bare.
  for (eng::GameObject* c : rt.Overlay().Children())
    if (c && UiScan::Visible(*c) && c->Name() != "AdBanner" && c->Name() != "AdNetwork" &&
        c->Name() != "FaultClock")
      return false;
  return true;
}

// Blocks on the field now.
int Blocks(eng::Runtime& rt) {
  int n = 0;
  if (eng::GameObject* field = FindByPath(rt, "Canvas/GameField"))
    UiScan::Each(*field, [&n](eng::GameObject& o) { n += o.Name() == "Block"; });
  return n;
}

// The word an item leaves rising where it was caught ("攻击", "攻速", "弹道").
bool ItemPopup(eng::Runtime& rt) {
  bool seen = false;
  if (eng::GameObject* field = FindByPath(rt, "Canvas/GameField"))
    UiScan::Each(*field, [&seen](eng::GameObject& o) {
      // Objects named Popup with other labels are passed over, so the label decides and not the
      // name alone.
      if (o.Name() != "Popup") return;
      const std::string t = UiScan::LabelOf(o);
      seen = seen || t == "攻击" || t == "攻速" || t == "弹道";
    });
  return seen;
}

// When this holds, Hub(rt) and its GS are both non-null. The watches below rely on that: they test
// Playing first and then read GS without another check.
bool Playing(eng::Runtime& rt) {
  DataManager* dm = Hub(rt);
  return dm && dm->GS && Shows(rt, "Canvas/GameField") && !Shows(rt, "Canvas/GameEnd") &&
         !Shows(rt, "Canvas/GameStage");
}

// The picture's drawer belongs to one session (its log and textures): gone before the session.
struct ViewOf {
  // Must be declared after the session in each part. Locals are destroyed in reverse order, so the
  // view is reset while the session's log and runtime still exist, also when the part returns
  // early.
  std::unique_ptr<OffscreenView>& view;
  ~ViewOf() { view.reset(); }
};

class Tour {
 public:
  Tour(std::string dir, std::string assets, services::ProgramSettings settings)
      : dir_(std::move(dir)), assets_(std::move(assets)), settings_(std::move(settings)) {}

  // Returns 0 only when nothing failed and at least one picture was saved. The index is written
  // after the parts, so it lists every picture, and before the result is worked out, so its own
  // failure counts too. Creating a directory that already exists is no error; one that cannot be
  // created throws.
  int Run() {
    std::filesystem::create_directories(dir_);
    PartMain();
    PartLoadFailed();
    PartDeclined();
    WriteIndex();
    std::fprintf(stderr, "soulblast: tour: %zu pictures in %s (%d failed)\n", shots_.size(),
                 dir_.c_str(), failures_);
    return failures_ == 0 && !shots_.empty() ? 0 : 1;
  }

 private:
  std::unique_ptr<autoplay::HeadlessSession> NewSession(
      autoplay::BotConfig bot, std::optional<services::FaultPlan> faults = {}) {
    autoplay::SessionConfig c;
    c.bot = bot;
    c.seed = 7;
    c.assetsDir = assets_;
    c.settings = settings_;
    // Changes the session's copy only; settings_ stays as given and serves the next part
    // unchanged.
    c.settings.muted = true;
    // Ads answer at once and videos are short, so the tour takes little real time.
    c.settings.simulatedAds.latencySeconds = 0.02f;
    c.settings.simulatedAds.rewardVideoSeconds = 0.3f;
    c.saveAtExit = false;
    c.cloudFaults = std::move(faults);
    return std::make_unique<autoplay::HeadlessSession>(c);
  }

  void Take(autoplay::HeadlessSession& s, const std::string& key, const std::string& zh,
            const std::string& en) {
    eng::Runtime& rt = s.Rt();
    // Made at the first picture of a part, with the log and screen size of the running session;
    // ViewOf drops it at the part's end, so the next part makes a new one.
    if (!view_)
      view_ = std::make_unique<OffscreenView>(rt.Logger(), rt.ScreenWidth(), rt.ScreenHeight(),
                                              settings_.font);
    char file[96];
    // The number comes from the pictures saved so far: after 12 of them the next is "13-key.png".
    // A picture that could not be saved is not added to shots_, so its number goes to the next one
    // and the sequence has no gaps.
    std::snprintf(file, sizeof file, "%02zu-%s.png", shots_.size() + 1, key.c_str());
    view_->Draw(rt);
    if (!view_->SavePng(dir_ + "/" + file)) {
      ++failures_;
      return;
    }
    shots_.push_back({file, zh, en});
  }

  void Idle(autoplay::HeadlessSession& s, int frames) {
    for (int i = 0; i < frames; ++i) s.Idle();
  }

  // Presses the object at the path as a player does (down on its centre, up a frame later).
  bool Press(autoplay::HeadlessSession& s, const std::string& path, int after = kSettle) {
    eng::Runtime& rt = s.Rt();
    eng::GameObject* o = FindByPath(rt, path);
    // A missing or hidden object counts as a failure here, so callers need not count it again.
    if (!o || !UiScan::Visible(*o)) {
      std::fprintf(stderr, "soulblast: tour: no %s on the screen\n", path.c_str());
      ++failures_;
      return false;
    }
    const eng::Vec2 at = UiScan::Centre(*o);
    // The pointer first rests on the spot with the button up for one frame, so that the next frame
    // sees a fresh press there. The release is seen in the first frame that follows; with `after`
    // 0 that frame is left to the caller, who must run one.
    rt.SetPointer(false, at);
    s.Idle();
    rt.SetPointer(true, at);
    s.Idle();
    rt.SetPointer(false, at);
    Idle(s, after);
    return true;
  }

  // Lets the bot play, holding it on each watched state in turn until `until` holds.
  void Play(autoplay::HeadlessSession& s, std::vector<Watch>& watches,
            const std::function<bool(eng::Runtime&)>& until) {
    eng::Runtime& rt = s.Rt();
    // Ends when `until` holds, when the bot is done or when the frame limit is reached. `until` is
    // tested before the watches, so a state that appears together with the end is not pictured.
    for (int64_t f = 0; f < kPartFrames && !until(rt) && !s.Player().Done(); ++f) {
      Watch* w = nullptr;
      // The first untaken match in list order wins, so a narrow watch must stand before a wider
      // one that also matches: "revive-interstitial" comes before "interstitial". If the state
      // lasts, the wider one is taken on the next pass.
      for (Watch& candidate : watches)
        if (!candidate.taken && candidate.seen(rt)) {
          w = &candidate;
          break;
        }
      if (!w) {
        s.Frame();
        continue;
      }
      // `seen` is not tested again after this. The screen runs on for `settle` frames, so the
      // picture shows what is there by then; short-lived states therefore use small values, and 0
      // draws the very frame that matched.
      w->taken = true;
      if (w->before) w->before();
      Idle(s, w->settle);
      Take(s, w->key, w->zh, w->en);
    }
    // Runs however the loop ended, so a watch missed because `until` came too early is a failure
    // as well.
    for (const Watch& w : watches)
      if (!w.taken) {
        std::fprintf(stderr, "soulblast: tour: never saw %s\n", w.key.c_str());
        ++failures_;
      }
  }

  // A new player's way from the permission prompt through two runs; the menu's other screens
  // between them.
  void PartMain() {
    autoplay::BotConfig bot;
    bot.runs = 2;
    bot.superMode = true;
    // Stronger blocks from the start: the run ends sooner and shows big numbers.
    bot.ParseDifficulty("1,1,256");
    // The ranking's queries answer a second and a half late, so that its search shows.
    services::FaultPlan slowRanking;
    // 90 frames are a second and a half at 60 a second. The "ranking-searching" visit below waits
    // only 24 frames, well inside the delay, and the "ranking" visit then waits 240 more, which
    // leaves time for the answer.
    for (const char* query : {"GetResults", "GetResultsAroundUser"})
      slowRanking.Add({services::FaultRule::Action::Delay, query, 0, 1, 90});
    auto s = NewSession(bot, slowRanking);
    ViewOf part(view_);
    autoplay::HeadlessSession& S = *s;
    eng::Runtime& rt = S.Rt();
    // Builds the test for one sign-in tier. The inner function keeps its own copy of `tier`, since
    // it is called long after this one has returned, and refers to the runtime, which lives as
    // long as the session. A full-screen ad would hide the panel, so the test waits until it is
    // gone.
    auto registered = [&rt](int tier) {
      return [&rt, tier](eng::Runtime&) {
        DataManager* dm = Hub(rt);
        return Shows(rt, "Canvas/Menu/RegisterShow") && !FullAd(rt) && dm && dm->MyRegister &&
               dm->MyRegister->HasRegistered == tier;
      };
    };
    // Tells the end screens of one run apart: the same screen is pictured with 0, 1 and 4 revives
    // used.
    auto revives = [&rt](int n) {
      DataManager* dm = Hub(rt);
      return dm && dm->GS && dm->GS->ReviveTimes == n;
    };
    // The order matters where states overlap. "stage-reward" and "stage-chosen" wait for the same
    // panel: the first pictures it untouched, and since the bot is held meanwhile, the panel can
    // still be there when the second presses Reward1 and pictures the result.
    std::vector<Watch> first = {
        {"permission", "权限请求", "permission prompt",
         [](eng::Runtime& r) {
           return OverlayShows(r, "Permission") || Shows(r, "PermissionPrompt");
         }},
        {"sign-in-panel", "平台登录", "sign-in panel",
         [](eng::Runtime& r) { return OverlayShows(r, "PlatformLogin"); }},
        {"real-name", "实名认证", "real-name verification",
         [](eng::Runtime& r) { return OverlayShows(r, "RealNameVerification"); }},
        {"loading", "加载封面", "loading cover",
         [](eng::Runtime& r) { return Shows(r, "Canvas/Menu/Loading"); }, 2},
        {"menu-new", "主菜单(新玩家)", "main menu, new player", BareMenu, 40},
        {"banner", "横幅广告", "banner ad",
         [](eng::Runtime& r) { return OverlayShows(r, "AdBanner"); }},
        {"sign-in-0", "每日签到(第一档)", "daily sign-in, first tier", registered(0)},
        {"sign-in-1", "每日签到(第二档)", "daily sign-in, second tier", registered(1)},
        {"sign-in-2", "每日签到(第三档)", "daily sign-in, third tier", registered(2)},
        {"sign-in-done", "每日签到(完毕)", "daily sign-in, all taken", registered(3)},
        {"toast", "提示", "a toast",
         [](eng::Runtime& r) { return OverlayShows(r, "Toast") && !FullAd(r); }, 6},
        {"talents", "天赋", "talents",
         [](eng::Runtime& r) { return Shows(r, "Canvas/Menu/TalentShow"); }},
        {"talent-detail", "天赋详情", "talent detail",
         [](eng::Runtime& r) { return Shows(r, "Canvas/TalentIntro"); }},
        {"difficulty", "难度设置", "difficulty",
         [](eng::Runtime& r) { return Shows(r, "Canvas/Menu/SetDifficultyShow"); }},
        {"run-early", "游戏开局", "a run, early",
         [&](eng::Runtime& r) {
           return Playing(r) && Hub(r)->GS->TotalTime > 1.5f && Hub(r)->GS->StageTimes == 0;
         },
         0},
        // The field pauses after 3.5 s without a touch; the wait is set as run out (blocks would
        // reach the player in a real wait of that length).
        {"pause", "暂停", "pause",
         [&](eng::Runtime& r) { return Playing(r) && Hub(r)->GS->TotalTime > 6; }, 20,
         [&rt] {
           // Lifts the pointer where it is, as the bot may be holding it down, and then sets the
           // field's own wait to its limit; the 20 settling frames leave time for the pause to
           // appear.
           rt.SetPointer(false, rt.PointerPosition());
           if (eng::GameObject* field = FindByPath(rt, "Canvas/GameField"))
             if (auto* gc = field->Get<GameControl>()) gc->NoTouchTime = 3.5f;
         }},
        {"item-pick-up", "拾取道具", "an item picked up", ItemPopup, 4},
        {"stage-reward", "阶段奖励", "stage reward",
         [](eng::Runtime& r) { return Shows(r, "Canvas/GameStage"); }},
        {"stage-chosen", "阶段奖励(已选择)", "stage reward, after a choice",
         [](eng::Runtime& r) { return Shows(r, "Canvas/GameStage"); }, 10,
         [this, &S] { Press(S, "Canvas/GameStage/Reward1", 0); }},
        {"run-mid", "游戏中段", "a run, mid",
         [&](eng::Runtime& r) {
           // Waits for at least four blocks, so that the picture does not show a nearly empty
           // field.
           return Playing(r) && Hub(r)->GS->StageTimes >= 1 && Blocks(r) >= 4;
         },
         0},
        {"end-first", "结算(首次死亡)", "end screen, first death",
         [&](eng::Runtime& r) { return Shows(r, "Canvas/GameEnd") && revives(0); }, 90},
        {"revive-interstitial", "复活(插屏广告)", "revive through an interstitial",
         [](eng::Runtime& r) {
           // The revive count sets this apart from the plain interstitial further down, which
           // accepts one at any time.
           DataManager* dm = Hub(r);
           return OverlayShows(r, "AdInterstitial") && dm && dm->GS && dm->GS->ReviveTimes >= 1;
         },
         6},
        {"revive-video", "复活(激励视频)", "revive through a rewarded video",
         [](eng::Runtime& r) {
           return OverlayShows(r, "AdRewardVideo") && Shows(r, "Canvas/GameEnd");
         },
         6},
        {"end-one-revive", "结算(已复活一次)", "end screen, after the free revive",
         [&](eng::Runtime& r) { return Shows(r, "Canvas/GameEnd") && revives(1); }, 90},
        {"interstitial", "插屏广告", "interstitial",
         [](eng::Runtime& r) { return OverlayShows(r, "AdInterstitial"); }, 6},
        {"reward-video", "激励视频", "rewarded video",
         [](eng::Runtime& r) { return OverlayShows(r, "AdRewardVideo"); }, 6},
        {"run-late", "游戏后段", "a run, late (after the last revive)",
         [&](eng::Runtime& r) { return Playing(r) && revives(4) && Blocks(r) >= 6; }, 0},
        {"end-all-revives", "结算(复活已用完)", "end screen, all revives used",
         [&](eng::Runtime& r) { return Shows(r, "Canvas/GameEnd") && revives(4); }, 90},
        {"menu-progress", "主菜单(有进度)", "main menu with progress",
         [&S](eng::Runtime& r) { return BareMenu(r) && !S.Player().Reports().empty(); }, 40},
    };
    // The last watch, "menu-progress", needs a bare menu and a finished run in the bot's reports,
    // so by then the states of the run have had their chance. A watch added after it would become
    // the new end of this part.
    Play(S, first, [&first](eng::Runtime&) { return first.back().taken; });
    // The visits below press buttons on the menu, which works only with nothing over it. Returning
    // here also skips the second run's pictures.
    if (!BareMenu(rt)) {
      std::fprintf(stderr, "soulblast: tour: the first run did not come back to the menu\n");
      ++failures_;
      return;
    }
    // The menu's other screens, pressed by the tour.
    struct Visit {
      const char* open;
      const char* key;
      const char* zh;
      const char* en;
      int wait;
      const char* close;
    };
    // A null `open` pictures the screen the visit before it left open: "ranking" follows
    // "ranking-searching", which has no `close` for that reason. These two must stay next to each
    // other.
    static constexpr Visit kVisits[] = {
        {"Canvas/Menu/OpenRobotShow", "robots", "机器人", "robots", kSettle,
         "Canvas/Menu/RobotShow/Close"},
        {"Canvas/Menu/OpenCharacterShow", "characters", "角色", "characters", kSettle,
         "Canvas/Menu/CharacterShow/Close"},
        {"Canvas/Menu/SearchRank", "ranking-searching", "排行榜(查询中)", "ranking, searching",
         kSettle, nullptr},
        {nullptr, "ranking", "排行榜", "ranking, filled", 240, "Canvas/Menu/Ranking/Close"},
        {"Canvas/Menu/IntroductionShow", "introduction", "玩法介绍", "introduction", kSettle,
         "Canvas/Menu/Introduction/Close"},
        {"Canvas/Menu/NoticeShow", "notice-board", "公告", "notice board", kSettle, nullptr},
        {"Canvas/Menu/FeedShow", "feed", "玩家社区", "feed", kSettle, nullptr},
    };
    for (const Visit& v : kVisits) {
      // Pressed with no frames after it, so that `wait` alone sets how long the screen has been
      // open. A failed press has already been counted, and the visit is skipped.
      if (v.open && !Press(S, v.open, 0)) continue;
      Idle(S, v.wait);
      Take(S, v.key, v.zh, v.en);
      if (v.close && Shows(rt, v.close)) Press(S, v.close, 10);
      // Panels of the overlay close through their own close button.
      for (eng::GameObject* c : rt.Overlay().Children())
        if (c && UiScan::Visible(*c))
          UiScan::Each(*c, [&](eng::GameObject& o) {
            if (o.Name().find("Close") != std::string::npos && o.Get<eng::Button>())
              rt.SetPointer(false, UiScan::Centre(o));
          });
      // At most three passes of one idle frame and one frame of the bot; the bot gets its frame
      // only while something still covers the menu.
      for (int i = 0; i < 3 && !BareMenu(rt); ++i) Idle(S, 1), S.Frame();
      Idle(S, 30);
    }
    // The settings panel behind the menu's gear (looked at only: nothing is switched, so the
    // user settings file is not written).
    if (Shows(rt, "Canvas/Menu/OpenSettings")) {
      if (Press(S, "Canvas/Menu/OpenSettings")) Take(S, "settings", "设置", "settings panel");
      if (Shows(rt, "Canvas/Menu/SettingsShow/CloseSettings"))
        Press(S, "Canvas/Menu/SettingsShow/CloseSettings");
    } else {
      std::fprintf(stderr, "soulblast: tour: no settings button on the menu\n");
      ++failures_;
    }
    // A best score of 13 digits offers super mode on the difficulty screen (set as a test
    // would, instead of a long run).
    if (DataManager* dm = Hub(rt); dm && dm->PD) dm->PD->HighestScore.Value = "1234567890123";
    // Carries on in the same session, where the bot has a second run to play (bot.runs is 2). Its
    // super mode shows only now because the score set above is what makes the difficulty screen
    // offer it.
    std::vector<Watch> second = {
        {"difficulty-super", "难度设置(可开超能模式)", "difficulty, super mode offered",
         [](eng::Runtime& r) { return Shows(r, "Canvas/Menu/SetDifficultyShow"); }},
        {"super-mode", "超能模式", "super mode",
         [&](eng::Runtime& r) {
           return Playing(r) && Hub(r)->GS->SuperMode && Hub(r)->GS->TotalTime > 8;
         },
         0},
    };
    Play(S, second, [&second](eng::Runtime&) { return second.back().taken; });
  }

  // A new player whose first save (the profile being made) fails: the cover offers a retry.
  void PartLoadFailed() {
    // A fault plan of its own for this part: the failing save would keep the main part from
    // getting past the loading cover.
    services::FaultPlan faults;
    faults.Add({services::FaultRule::Action::Fail, "SaveObject", 1});
    autoplay::BotConfig bot;
    auto s = NewSession(bot, faults);
    ViewOf part(view_);
    std::vector<Watch> w = {
        {"load-failed", "加载失败(重试)", "profile load failed, with retry",
         [](eng::Runtime& r) { return Shows(r, "Canvas/Menu/Loading/RetryLoad"); }}};
    // Stops as soon as the picture is taken; the retry itself is not pressed.
    Play(*s, w, [&w](eng::Runtime&) { return w.back().taken; });
  }

  // The player declines the real-name verification.
  void PartDeclined() {
    autoplay::BotConfig bot;
    auto s = NewSession(bot);
    ViewOf part(view_);
    autoplay::HeadlessSession& S = *s;
    std::vector<Watch> w = {
        {"real-name-declined", "实名认证(拒绝)", "real-name verification declined",
         [](eng::Runtime& r) { return OverlayShows(r, "RealNameVerification"); }, 30,
         [this, &S] { Press(S, "RealNameVerification/VerifyDecline", 0); }}};
    // The decline is pressed with `after` 0, so the release is seen in the first of the 30
    // settling frames, and the picture shows the screen after the answer.
    Play(S, w, [&w](eng::Runtime&) { return w.back().taken; });
  }

  // Links hold only file names, so the directory can be moved as a whole. The first two characters
  // of a name are its number: "07-toast.png" is captioned "07". Captions are written without
  // escaping, so a new one must not contain quotes, "<" or "&".
  void WriteIndex() {
    std::ofstream out(dir_ + "/index.html");
    out << "<!doctype html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\">"
           "<title>灵魂爆破: every screen</title>\n<style>body{font-family:sans-serif;"
           "background:#223;color:#eee}.grid{display:flex;flex-wrap:wrap;gap:12px}"
           "figure{margin:0;width:216px}img{width:216px;border:1px solid #556}"
           "figcaption{font-size:13px}</style></head><body>\n<h1>灵魂爆破: every screen</h1>\n"
           "<div class=\"grid\">\n";
    for (const Shot& s : shots_)
      out << "<figure><a href=\"" << s.file << "\"><img src=\"" << s.file << "\" alt=\"" << s.en
          << "\"></a><figcaption>" << s.file.substr(0, 2) << " " << s.zh << "<br>" << s.en
          << "</figcaption></figure>\n";
    out << "</div>\n</body></html>\n";
    // A file that could not be opened leaves the stream failed and the writes without effect, so
    // this one test covers opening and writing.
    if (!out) ++failures_;
  }

  std::string dir_, assets_;
  services::ProgramSettings settings_;
  std::unique_ptr<OffscreenView> view_;
  // Shared by the parts, so the numbering runs on from one to the next.
  std::vector<Shot> shots_;
  int failures_ = 0;
};

}  // namespace

// The result is meant as an exit status: 0 for a complete tour, 1 if anything failed or no picture
// was saved.
int RunTour(const std::string& dir, const std::string& assetsDir,
            const services::ProgramSettings& settings) {
  return Tour(dir, assetsDir, settings).Run();
}

}  // namespace desk

#endif
