#pragma once
// The bot that plays the game through its own UI. Before every frame, Drive looks at what is
// on the screen (the overlay's panels, then the topmost screen of the scene) and sets the
// pointer for that frame through Runtime::SetPointer: a button is pressed the way a player
// presses it (down on its centre for a frame, up for a frame), a list is dragged, and during
// play the pointer is held and moved (see Steering). It never calls game code; the only
// things it reads besides the UI are the finished run's numbers for its report.
//
//   autoplay::Bot bot(config);
//   while (!bot.Done()) { bot.Drive(rt); rt.Step(1 / 60.f); }
//   bot.Reports();  // one per finished run
//
// Its path: permission prompt, platform sign-in and real-name panels, the day's sign-in
// rewards, talents (the lowest level first, while souls last), the difficulty screen (the
// configured settings, super mode when offered), play, stage rewards, every revive the ads
// allow (closing each ad when it may be closed), the end screen, and the next run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "autoplay/BotConfig.h"
#include "autoplay/RunReport.h"
#include "autoplay/Steering.h"
#include "platform/engine.h"

class DataManager;
class RegisterManager;
class TalentIntro;

namespace autoplay {

class Bot {
 public:
  explicit Bot(BotConfig config) : config_(std::move(config)) {}

  void Drive(eng::Runtime& rt);
  bool Done() const { return stuck_ || static_cast<int>(reports_.size()) >= config_.runs; }
  // Nothing on the screen moved on for a long time (a screen the bot cannot get past).
  bool Stuck() const { return stuck_; }
  const std::vector<RunReport>& Reports() const { return reports_; }
  void OnReport(std::function<void(const RunReport&)> f) { onReport_ = std::move(f); }
  // What the bot did last, for logs and tests ("play", "click ReviveButton", ...).
  const std::string& Doing() const { return doing_; }
  const BotConfig& Config() const { return config_; }

 private:
  struct Gesture {
    enum Kind { None, Click, Drag } kind = None;
    eng::ObjectId target;  // the clicked object
    std::string name;      // for the log
    eng::Vec2 from, to;
    int phase = 0;
  };

  // gestures: one frame of a click or drag in progress
  void Click(eng::Runtime& rt, eng::GameObject& o);
  void Drag(eng::Vec2 from, eng::Vec2 to);
  void Advance(eng::Runtime& rt);
  bool ClickNamed(eng::Runtime& rt, eng::GameObject& root, const std::string& name);
  void Release(eng::Runtime& rt);
  void Progress() { lastProgress_ = frame_; }

  // True on the bot's first frame on this screen: it remembers the screen, forgets what it
  // did on the one before (presses, waits, the intro's purchase) and looks again two frames on.
  bool NewScreen(const eng::GameObject& screen);

  // what to do on each screen; each returns after choosing this frame's pointer
  bool Overlay(eng::Runtime& rt);
  void Login(eng::Runtime& rt);
  void Menu(eng::Runtime& rt, eng::GameObject& menu);
  void TalentShow(eng::Runtime& rt, eng::GameObject& screen);
  void TalentIntro(eng::Runtime& rt, eng::GameObject& screen);
  void RegisterShow(eng::Runtime& rt, eng::GameObject& screen);
  void Difficulty(eng::Runtime& rt, eng::GameObject& screen);
  void Play(eng::Runtime& rt, eng::GameObject& field);
  void Stage(eng::Runtime& rt, eng::GameObject& screen);
  void End(eng::Runtime& rt, eng::GameObject& screen);
  void Report(eng::Runtime& rt);
  // Reads the souls' books off the hub and the open screens (never changes them): a sign-in
  // tier taken pays what the sign-in screen offered on the frame before, a talent level bought
  // costs the price its panel showed on the frame before.
  void Audit(eng::Runtime& rt);
  // The run is past its time limit: end it instead of playing on.
  bool TimeUp() const;

  BotConfig config_;
  std::vector<RunReport> reports_;
  std::function<void(const RunReport&)> onReport_;
  std::string doing_;
  Steering steering_;
  Gesture gesture_;
  int wait_ = 0;  // frames to let pass before the next decision
  int64_t frame_ = 0;
  int64_t lastProgress_ = 0;
  eng::GameObject* canvas_ = nullptr;  // this frame's "Canvas" and its hub (set by Drive)
  DataManager* hub_ = nullptr;
  // The open sign-in screen's and talent panel's components, for Audit (set by Drive).
  const RegisterManager* signIn_ = nullptr;
  const ::TalentIntro* talentPanel_ = nullptr;
  const eng::Runtime* lookedUpIn_ = nullptr;  // where and at which tree version they were found
  uint64_t lookedUpAt_ = 0;
  // The sign-in screen's component as found in this menu object at this version of its tree.
  const eng::Runtime* signInIn_ = nullptr;
  eng::ObjectId signInMenu_;
  uint64_t signInAt_ = 0;
  const RegisterManager* signInFound_ = nullptr;
  bool stuck_ = false;

  // the run in progress
  bool inRun_ = false;
  int64_t runStart_ = 0;
  eng::ObjectId field_;
  bool superAsked_ = false;
  std::vector<std::pair<double, int>> trace_;  // score digits every ten seconds of play

  // between runs
  int64_t signedInDay_ = -1;  // the day whose sign-in rewards were collected
  bool talentsDone_ = false;  // no talent could be bought on this visit to the menu
  int talentBuys_ = 0;
  bool boughtInIntro_ = false;

  // the souls' books, as read by Audit
  struct Books {
    eng::ObjectId hub;      // the hub whose profile is being followed
    int registered = -1;    // sign-in tiers taken today, as last seen
    int talentLevels = -1;  // sum of the talent levels, as last seen
    std::string offer;      // souls of the open sign-in screen's current tier
    std::string price;      // price of the open talent panel's next level
    int profileLoads = 0;
    int unexplained = 0;
    std::vector<std::string> signinSouls, talentPrices;  // since the last report
  } books_;

  // the screen being handled and what was tried on it
  eng::ObjectId screen_;
  int presses_ = 0;
  int64_t waitUntil_ = 0;  // frame until which the last press may still take effect
  std::string lastText_;
  int64_t adSince_ = -1;  // frame when the current ad screen appeared
  // The overlay showed nothing but the banner in this runtime, this overlay object at this
  // version of its tree.
  const eng::Runtime* quietIn_ = nullptr;
  eng::ObjectId quietOverlay_;
  uint64_t quietAt_ = 0;
};

}  // namespace autoplay
