#include "autoplay/Bot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "autoplay/UiScan.h"
#include "data/DataManager.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "progression/RegisterManager.h"
#include "progression/TalentIntro.h"

namespace autoplay {
namespace {

constexpr int kSettle = 3;                   // frames after a click before the next decision
constexpr int kDragFrames = 6;               // frames a drag takes from press to release
constexpr int64_t kStuckFrames = 60 * 180;   // three minutes without getting anywhere
constexpr int64_t kAdPatience = 60 * 15;     // frames an ad may take to pay after a press
constexpr int64_t kAdGlance = 30;            // frames an interstitial stays before it is closed
constexpr int64_t kVideoPatience = 60 * 40;  // frames a video may play before it is closed anyway

// Screens the menu opens, by the name of their root object.
constexpr std::array<const char*, 7> kMenuScreens = {
    "SetDifficultyShow", "TalentShow", "RegisterShow", "RobotShow",
    "CharacterShow",     "Ranking",    "Introduction"};

template <class F>
void ReverseVisibleChildren(eng::GameObject& parent, F f) {
  const auto& kids = parent.Children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (*it && UiScan::Visible(**it))
      if (f(**it)) return;
}

// The first visible child of that name (one level down only).
eng::GameObject* ChildNamed(eng::GameObject& parent, std::string_view name) {
  for (eng::GameObject* c : parent.Children())
    if (c && c->Name() == name && UiScan::Visible(*c)) return c;
  return nullptr;
}

// "Lv.3 苍龙·角" -> 3
int LevelOf(const std::string& label) {
  const size_t at = label.find("Lv.");
  return at == std::string::npos ? 0 : std::atoi(label.c_str() + at + 3);
}

}  // namespace

// ---------------------------------------------------------------- gestures

void Bot::Click(eng::Runtime& rt, eng::GameObject& o) {
  const eng::Vec2 c = UiScan::Centre(o);
  gesture_ = {Gesture::Click, o.Id(), o.Name(), c, c, 0};
  doing_ = "click " + o.Name();
  Advance(rt);
}

void Bot::Drag(eng::Vec2 from, eng::Vec2 to) {
  gesture_ = {Gesture::Drag, {}, "drag", from, to, 0};
  doing_ = "drag";
}

bool Bot::ClickNamed(eng::Runtime& rt, eng::GameObject& root, const std::string& name) {
  eng::Button* b = UiScan::Button(root, name);
  if (!UiScan::Pressable(b)) return false;
  Click(rt, b->Object());
  return true;
}

void Bot::Release(eng::Runtime& rt) {
  rt.SetPointer(false, rt.PointerPosition());
}

void Bot::Advance(eng::Runtime& rt) {
  Gesture& g = gesture_;
  // A press needs the pointer up first (it may still be held from play).
  if (g.phase == 0) {
    g.phase = 1;
    if (rt.PointerHeld()) {
      Release(rt);
      return;
    }
  }
  if (g.kind == Gesture::Click) {
    if (g.phase == 1) {
      rt.SetPointer(true, g.from);
      g.phase = 2;
    } else if (g.phase == 2) {
      rt.SetPointer(false, g.from);
      g.phase = 3;
    } else {
      const bool ok = rt.LastClickedId() == g.target;
      const std::string name = g.name;
      g = {};
      if (!ok) return;  // the screen changed under the pointer: decide again
      rt.Logger().Info("autoplay: pressed " + name);
      Progress();
      wait_ = kSettle;
      if (name == "CloseButton" && inRun_) Report(rt);
    }
    return;
  }
  // Drag: down, move in even steps, up.
  if (g.phase <= kDragFrames) {
    const float t = static_cast<float>(g.phase - 1) / kDragFrames;
    rt.SetPointer(true, {g.from.x + (g.to.x - g.from.x) * t, g.from.y + (g.to.y - g.from.y) * t});
    ++g.phase;
  } else {
    rt.SetPointer(g.phase == kDragFrames + 1, g.to);
    if (++g.phase > kDragFrames + 2) {
      g = {};
      Progress();
      wait_ = kSettle;
    }
  }
}

// ---------------------------------------------------------------- the frame's decision

void Bot::Drive(eng::Runtime& rt) {
  ++frame_;
  // The scene's root and its hub, looked up once a frame: nothing is freed or switched
  // while the bot decides.
  // They and the screens Audit reads stay the same while the tree version does.
  if (&rt != lookedUpIn_ || rt.TreeVersion() != lookedUpAt_) {
    lookedUpIn_ = &rt;
    lookedUpAt_ = rt.TreeVersion();
    canvas_ = rt.Find("Canvas");
    hub_ = canvas_ ? canvas_->Get<DataManager>() : nullptr;
    signIn_ = nullptr;
    talentPanel_ = nullptr;
    if (canvas_) {
      // The first visible menu and talent panel, in one pass over the scene's screens.
      eng::GameObject *menu = nullptr, *panel = nullptr;
      for (eng::GameObject* c : canvas_->Children()) {
        if (!c) continue;
        if (!menu && UiScan::Is(c->Name(), "Menu") && UiScan::Visible(*c))
          menu = c;
        else if (!panel && UiScan::Is(c->Name(), "TalentIntro") && UiScan::Visible(*c))
          panel = c;
      }
      if (menu) {
        // The sign-in screen among the menu's screens is found again only when the menu's
        // own tree changed (the field's changes, most of them, are elsewhere).
        if (&rt != signInIn_ || menu->Id() != signInMenu_ || menu->SubtreeVersion() != signInAt_) {
          signInIn_ = &rt;
          signInMenu_ = menu->Id();
          signInAt_ = menu->SubtreeVersion();
          eng::GameObject* signIn = ChildNamed(*menu, "RegisterShow");
          signInFound_ = signIn ? signIn->Get<RegisterManager>() : nullptr;
        }
        signIn_ = signInFound_;
      }
      if (panel) talentPanel_ = panel->Get<::TalentIntro>();
    }
  }
  if (!Done()) Audit(rt);
  if (Done()) {
    Release(rt);
    return;
  }
  if (gesture_.kind != Gesture::None) {
    Advance(rt);
    return;
  }
  if (wait_ > 0) {
    --wait_;
    return;
  }
  if (frame_ - lastProgress_ > kStuckFrames) {
    stuck_ = true;
    rt.Logger().Error("autoplay: no progress for " + std::to_string(kStuckFrames) +
                      " frames; last action: " + doing_);
    Release(rt);
    return;
  }
  if (Overlay(rt)) return;
  if (UiScan::Is(rt.SceneName(), "LoginScene")) {
    Login(rt);
    return;
  }
  eng::GameObject* canvas = canvas_;
  if (!canvas) {
    Release(rt);
    return;
  }
  bool handled = false;
  ReverseVisibleChildren(*canvas, [&](eng::GameObject& o) {
    const std::string& n = o.Name();
    handled = true;
    if (UiScan::Is(n, "GameEnd"))
      End(rt, o);
    else if (UiScan::Is(n, "GameStage"))
      Stage(rt, o);
    else if (UiScan::Is(n, "GameField"))
      Play(rt, o);
    else if (UiScan::Is(n, "TalentIntro"))
      TalentIntro(rt, o);
    else if (UiScan::Is(n, "Menu"))
      Menu(rt, o);
    else
      handled = false;
    return handled;
  });
  if (!handled) Release(rt);
}

bool Bot::NewScreen(const eng::GameObject& screen) {
  if (screen.Id() == screen_) return false;
  screen_ = screen.Id();
  presses_ = 0;
  waitUntil_ = 0;
  boughtInIntro_ = false;
  wait_ = 2;
  return true;
}

// ---------------------------------------------------------------- overlay panels

bool Bot::Overlay(eng::Runtime& rt) {
  // With nothing on the overlay but the banner and panels without a close button, nothing
  // is to be done until a panel opens or gets a button, which changes the overlay's own
  // tree (and nothing else does: the field's changes leave it as it is).
  eng::GameObject& overlay = rt.Overlay();
  if (&rt == quietIn_ && overlay.Id() == quietOverlay_ && overlay.SubtreeVersion() == quietAt_)
    return false;
  bool handled = false;
  bool adOnScreen = false;
  bool quiet = true;
  ReverseVisibleChildren(overlay, [&](eng::GameObject& o) {
    const std::string& n = o.Name();
    if (UiScan::Is(n, "AdBanner")) return false;  // a strip at the bottom; it blocks nothing we use
    if (UiScan::Is(n, "PlatformLogin")) {
      quiet = false;
      handled = ClickNamed(rt, o, "LoginConfirm") || (Release(rt), true);
    } else if (UiScan::Is(n, "RealNameVerification")) {
      quiet = false;
      handled = ClickNamed(rt, o, "VerifyConfirm") || (Release(rt), true);
    } else if (UiScan::Is(n, "AdInterstitial") || UiScan::Is(n, "AdRewardVideo")) {
      adOnScreen = true;
      quiet = false;
      if (adSince_ < 0) adSince_ = frame_;
      const bool video = UiScan::Is(n, "AdRewardVideo");
      const bool mayClose =
          video ? UiScan::HasText(o, "奖励已获得") || frame_ - adSince_ > kVideoPatience
                : frame_ - adSince_ > kAdGlance;
      Progress();
      handled = true;
      if (!mayClose || !ClickNamed(rt, o, "AdClose")) {
        Release(rt);
        doing_ = video ? "watch video" : "watch interstitial";
      }
    } else {
      // Any other panel with a close button (notice board, player feed).
      eng::Button* close = nullptr;
      UiScan::Each(o, [&](eng::GameObject& c) {
        eng::Button* b = c.Get<eng::Button>();
        if (!b || c.Name().find("Close") == std::string::npos) return;
        quiet = false;  // whether it can be pressed may change without a change in the tree
        if (!close && UiScan::Pressable(b)) close = b;
      });
      if (close) {
        Click(rt, close->Object());
        handled = true;
      }
    }
    return handled;
  });
  if (!adOnScreen) adSince_ = -1;
  quietIn_ = quiet ? &rt : nullptr;
  quietOverlay_ = overlay.Id();
  quietAt_ = overlay.SubtreeVersion();
  return handled;
}

// ---------------------------------------------------------------- login scene

void Bot::Login(eng::Runtime& rt) {
  // The prompt's agreeing answer, then the platform's login and the verification retry.
  static constexpr std::array<const char*, 5> kNames = {"CheckPermission", "RequestPermission",
                                                        "LoginButton", "FCMButton", "StartCheck"};
  static constexpr std::array<const char*, 4> kLabels = {"同意", "登录", "实名", "重试"};
  for (eng::GameObject* root : rt.Roots()) {
    if (!root || !UiScan::Visible(*root)) continue;
    for (const char* name : kNames)
      if (ClickNamed(rt, *root, name)) {
        wait_ = 30;
        return;
      }
    for (const char* label : kLabels)
      if (eng::Button* b = UiScan::ButtonLabelled(*root, label)) {
        Click(rt, b->Object());
        wait_ = 30;
        return;
      }
  }
  doing_ = "wait for login";
  Release(rt);
}

// ---------------------------------------------------------------- main menu

void Bot::Menu(eng::Runtime& rt, eng::GameObject& menu) {
  bool handled = false;
  ReverseVisibleChildren(menu, [&](eng::GameObject& o) {
    const std::string& n = o.Name();
    if (std::find(kMenuScreens.begin(), kMenuScreens.end(), n) == kMenuScreens.end()) return false;
    handled = true;
    if (n == "SetDifficultyShow")
      Difficulty(rt, o);
    else if (n == "TalentShow")
      TalentShow(rt, o);
    else if (n == "RegisterShow")
      RegisterShow(rt, o);
    else if (!ClickNamed(rt, o, "Close"))
      Release(rt);
    return true;
  });
  if (handled) return;

  if (eng::GameObject* loading = UiScan::Find(menu, "Loading")) {
    doing_ = "wait for the player's data";
    // A failed load offers a retry; a start-up whose first requests failed offers only the
    // way back to the login scene, once the wait has grown long.
    if (!ClickNamed(rt, *loading, "RetryLoad") && !ClickNamed(rt, *loading, "BackToLogin"))
      Release(rt);
    return;
  }
  const int64_t today = eng::LocalNow(rt).DayNumber();
  if (config_.signIn && signedInDay_ != today) {
    if (!ClickNamed(rt, menu, "OpenRegister")) signedInDay_ = today;
    return;
  }
  if (config_.buyTalents && !talentsDone_) {
    if (!ClickNamed(rt, menu, "OpenTalentShow")) talentsDone_ = true;
    return;
  }
  if (ClickNamed(rt, menu, "StartGame")) {
    inRun_ = true;
    trace_.clear();
    runStart_ = frame_;
    superAsked_ = false;
  }
}

void Bot::RegisterShow(eng::Runtime& rt, eng::GameObject& screen) {
  if (NewScreen(screen)) return;
  eng::GameObject* rewardText = UiScan::Find(screen, "Reward");
  const std::string reward = rewardText ? UiScan::LabelOf(*rewardText) : "";
  if (frame_ < waitUntil_) {
    if (reward == lastText_) {
      Progress();
      Release(rt);
      doing_ = "wait for the sign-in ad";
      return;
    }
    waitUntil_ = 0;  // the tier was paid
  }
  const bool complete = reward.find("今日签到完毕") != std::string::npos ||
                        reward.find("今日已签到一次") != std::string::npos;
  eng::Button* claim = UiScan::Button(screen, "Claim");
  if (!complete && presses_ < 6 && UiScan::Pressable(claim)) {
    lastText_ = reward;
    ++presses_;
    waitUntil_ = frame_ + kAdPatience;
    Click(rt, claim->Object());
    return;
  }
  signedInDay_ = eng::LocalNow(rt).DayNumber();
  if (!ClickNamed(rt, screen, "Close")) Release(rt);
}

void Bot::TalentShow(eng::Runtime& rt, eng::GameObject& screen) {
  if (NewScreen(screen)) return;
  eng::GameObject* content = UiScan::Find(screen, "Content");
  eng::GameObject* view = UiScan::Find(screen, "View");
  if (talentsDone_ || talentBuys_ >= 1000 || !content || !view) {
    talentsDone_ = true;
    if (!ClickNamed(rt, screen, "Close")) Release(rt);
    return;
  }
  // The lowest level first; among equals, this order (score and start bonuses lead).
  static constexpr std::array<int, 8> kPriority = {7, 6, 4, 1, 2, 3, 5, 8};
  eng::GameObject* pick = nullptr;
  int pickLevel = 1 << 30;
  const auto& cells = content->Children();
  for (int id : kPriority) {
    if (id > static_cast<int>(cells.size()) || !cells[id - 1] || !UiScan::Visible(*cells[id - 1]))
      continue;
    const int level = LevelOf(UiScan::LabelOf(*cells[id - 1]));
    if (level < pickLevel) {
      pickLevel = level;
      pick = cells[id - 1];
    }
  }
  if (!pick) {
    talentsDone_ = true;
    return;
  }
  const eng::Vec2 at = UiScan::Centre(*pick);
  const eng::Vec2 middle = UiScan::Centre(*view);
  if (UiScan::Inside(*view, at, 120)) {
    Click(rt, *pick);
    return;
  }
  // Bring the cell toward the middle of the list, at most 400 units per drag.
  const float dx = std::clamp(middle.x - at.x, -400.0f, 400.0f);
  Drag({middle.x - dx / 2, middle.y}, {middle.x + dx / 2, middle.y});
  Advance(rt);
}

void Bot::TalentIntro(eng::Runtime& rt, eng::GameObject& screen) {
  if (NewScreen(screen)) return;
  if (!boughtInIntro_ && ClickNamed(rt, screen, "Upgrade")) {
    boughtInIntro_ = true;
    ++talentBuys_;
    return;
  }
  // Nothing bought: the cheapest talent is out of reach of the souls on hand.
  if (!boughtInIntro_) talentsDone_ = true;
  if (!ClickNamed(rt, screen, "Close")) Release(rt);
}

// ---------------------------------------------------------------- the run

void Bot::Difficulty(eng::Runtime& rt, eng::GameObject& screen) {
  if (NewScreen(screen)) return;  // its lines are written on its first frame
  static constexpr std::array<const char*, 3> kLines = {"仆从生成速率", "仆从增强速率",
                                                        "仆从初始强度"};
  const std::array<double, 3> want = {config_.spawnRate * 100.0, config_.growthRate * 100.0,
                                      config_.initialStrength};
  std::array<double, 3> shown{};
  std::string superLine;
  for (const std::string& t : UiScan::Texts(screen)) {
    for (size_t i = 0; i < kLines.size(); ++i)
      if (t.rfind(kLines[i], 0) == 0) shown[i] = UiScan::NumberIn(t);
    if (t.rfind("超能模式", 0) == 0) superLine = t;
  }
  std::vector<eng::Button*> plus;
  UiScan::Each(screen, [&](eng::GameObject& o) {
    if (o.Name() == "Plus")
      if (eng::Button* b = o.Get<eng::Button>()) plus.push_back(b);
  });
  for (size_t i = 0; i < kLines.size() && i < plus.size(); ++i)
    if (shown[i] + 0.01 < want[i] && UiScan::Pressable(plus[i])) {
      Click(rt, plus[i]->Object());
      return;
    }
  if (config_.superMode && superLine.find("关闭") != std::string::npos && !superAsked_) {
    if (ClickNamed(rt, screen, "SuperMode")) return;
    superAsked_ = true;
    rt.Logger().Warn("autoplay: super mode is not offered yet (highest score below 13 digits)");
  }
  ClickNamed(rt, screen, "Confirm");
}

bool Bot::TimeUp() const {
  DataManager* dm = hub_;
  return dm && dm->GS && dm->GS->TotalTime > config_.maxRunSeconds;
}

void Bot::Play(eng::Runtime& rt, eng::GameObject& field) {
  if (field.Id() != field_) {
    field_ = field.Id();
    steering_.Reset();
  }
  Progress();
  if (!UiScan::Is(doing_, "play")) doing_ = "play";  // (every frame of play: no copy)
  // Every ten seconds of play: the score's digit count, from the field's score label
  // ("1.23^E4" has five digits).
  if (DataManager* dm = hub_; dm && dm->GS) {
    const double t = dm->GS->TotalTime;
    if (t >= 10.0 * static_cast<double>(trace_.size() + 1))
      if (eng::GameObject* score = UiScan::Find(field, "Score")) {
        const std::string label = UiScan::LabelOf(*score);
        const size_t e = label.find("^E");
        if (e != std::string::npos) trace_.push_back({t, std::atoi(label.c_str() + e + 2) + 1});
      }
  }
  rt.SetPointer(true, steering_.Next(field, rt.DeltaTime(), TimeUp()));
}

void Bot::Stage(eng::Runtime& rt, eng::GameObject& screen) {
  if (NewScreen(screen)) return;  // the cells roll their values on their first frame
  if (TimeUp() && ClickNamed(rt, screen, "ExitButton")) return;
  if (presses_ > 0 && ClickNamed(rt, screen, "ConfirmButton")) return;
  // The reward that helps most: damage ×v, growth rate ×v (compounded over about twenty
  // rows), or minion life ×v.
  eng::GameObject* best = nullptr;
  double bestGain = -1e9;
  for (int id = 1; id <= 3; ++id) {
    eng::GameObject* cell = UiScan::Find(screen, "Reward" + std::to_string(id));
    eng::GameObject* value = cell ? UiScan::Find(*cell, "Value") : nullptr;
    if (!value) continue;
    const double v = UiScan::NumberIn(UiScan::LabelOf(*value)) / 100.0;
    if (v <= 0) continue;
    const double gain = id == 1 ? std::log(v) : id == 2 ? -20 * std::log(v) : -std::log(v);
    if (gain > bestGain) {
      bestGain = gain;
      best = cell;
    }
  }
  if (best) {
    ++presses_;
    Click(rt, *best);
  } else if (!ClickNamed(rt, screen, "ExitButton")) {
    Release(rt);
  }
}

void Bot::End(eng::Runtime& rt, eng::GameObject& screen) {
  if (NewScreen(screen)) return;
  eng::GameObject* reviveText = UiScan::Find(screen, "Revive");
  const int used = reviveText ? std::atoi(UiScan::LabelOf(*reviveText).c_str()) : 4;
  const bool adsOff = UiScan::HasText(screen, "下载正式版");
  const bool want = config_.revive && !TimeUp() && used < 4 && !(adsOff && used >= 1);
  if (want && frame_ < waitUntil_) {
    Progress();
    Release(rt);
    doing_ = "wait for the revive ad";
    return;
  }
  eng::Button* revive = UiScan::Button(screen, "ReviveButton");
  if (want && presses_ < 5 && UiScan::Pressable(revive)) {
    ++presses_;
    waitUntil_ = frame_ + kAdPatience;
    Click(rt, revive->Object());
    return;
  }
  if (!ClickNamed(rt, screen, "CloseButton")) Release(rt);
}

void Bot::Report(eng::Runtime& rt) {
  inRun_ = false;
  talentsDone_ = false;
  DataManager* dm = hub_;
  if (!dm || !dm->GS || !dm->PD) {
    rt.Logger().Error("autoplay: the run's records are gone; no report");
    return;
  }
  RunReport r;
  r.run = static_cast<int>(reports_.size()) + 1;
  r.score = dm->GS->Score.Value.empty() ? "0" : dm->GS->Score.Value;
  r.stages = dm->GS->StageTimes;
  r.revives = dm->GS->ReviveTimes;
  r.time = dm->GS->TotalTime;
  r.souls = dm->GS->Money.Value.empty() ? "0" : dm->GS->Money.Value;
  r.level = dm->PD->Level;
  r.exp = dm->PD->Exp.Value.empty() ? "0" : dm->PD->Exp.Value;
  r.frames = frame_ - runStart_;
  r.difficulty = config_.DifficultyText();
  r.superMode = dm->GS->SuperMode;
  r.trace = std::move(trace_);
  trace_.clear();
  r.signinSouls = std::move(books_.signinSouls);
  r.talentPrices = std::move(books_.talentPrices);
  books_.signinSouls.clear();
  books_.talentPrices.clear();
  r.money = dm->PD->Money.Value.empty() ? "0" : dm->PD->Money.Value;
  r.profileLoads = books_.profileLoads;
  r.unexplained = books_.unexplained;
  reports_.push_back(r);
  if (onReport_) onReport_(reports_.back());
}

void Bot::Audit(eng::Runtime& rt) {
  eng::GameObject* canvas = canvas_;
  DataManager* dm = hub_;
  if (!dm || !dm->PlayerIni || !dm->PD || !dm->MyRegister) return;
  int levels = 0;
  const auto& talents = dm->PD->T;
  const int lastTalent = std::min(dm->TotalTalent, static_cast<int>(talents.size()) - 1);
  for (int i = 1; i <= lastTalent; ++i) levels += talents[static_cast<size_t>(i)].Level;
  const int registered = dm->MyRegister->HasRegistered;
  Books& b = books_;
  if (b.hub != canvas->Id()) {
    // A profile just loaded: its values are the starting point, not changes.
    b.hub = canvas->Id();
    ++b.profileLoads;
  } else {
    if (registered == b.registered + 1 && !b.offer.empty()) {
      b.signinSouls.push_back(b.offer);
    } else if (registered > b.registered) {
      ++b.unexplained;
      rt.Logger().Error("autoplay: sign-in tiers went from " + std::to_string(b.registered) +
                        " to " + std::to_string(registered) + " with no offer on the screen");
    }
    // A new day starts the tiers again from 0; that changes no souls.
    if (levels == b.talentLevels + 1 && !b.price.empty()) {
      b.talentPrices.push_back(b.price);
    } else if (levels != b.talentLevels) {
      ++b.unexplained;
      rt.Logger().Error("autoplay: talent levels went from " + std::to_string(b.talentLevels) +
                        " to " + std::to_string(levels) + " with no price on the screen");
    }
  }
  b.registered = registered;
  b.talentLevels = levels;
  // What the open screens would charge or pay on the next frame.
  b.offer.clear();
  b.price.clear();
  if (const RegisterManager* rm = signIn_; rm && rm->IsIni) b.offer = rm->Money.Value;
  if (const ::TalentIntro* ti = talentPanel_; ti && ti->MyT) b.price = ti->Need.Value;
}

}  // namespace autoplay
