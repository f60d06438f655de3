#pragma once
// Presentation pieces of the screens outside the run: panels that pop in, the end screen's
// counted totals and new-best banner, the stage screen's title and chosen-cell badge, the main
// menu's currency bar, red dots and experience line, and the loading spinner. They only read
// the records and change how things look; no game value, timer or button action depends on
// them. Animations run on real time, so they also move while the field has stopped time.

#include <array>
#include <string>
#include <vector>

#include "bignum/MyNumber.h"
#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class GameEnd;
class GameStage;
class MainSceneUI;

namespace menu {

// Scales a screen from 0.92 to 1 and fades it in over `Duration` seconds after it opens, and
// marks it to pop out the same way when it closes (see eng::ClosingPictures).
class PopIn : public eng::Component {
 public:
  static constexpr float Duration = 0.18f;
  static constexpr float StartScale = 0.92f;
  float Elapsed = 0;
  void OnCreate() override;
  void OnFrame() override;

 private:
  eng::Presentation* P = nullptr;
};

// Counts one text up from 0 to the value its screen wrote, on a label of its own drawn in the
// text's place; the screen's text keeps the exact value all along and shows again at the end.
struct CountedText {
  eng::Text* Booked = nullptr;  // the screen's text
  eng::Text* Shown = nullptr;   // the counting label
  MyNumber Target;              // the value behind the booked text
  bool BigForm = true;          // display form ("^E") or a plain whole number
  std::string Final;            // the booked text when the count began
};

// The end screen's totals (score, experience, souls) count up, and a banner says when the run
// beats the best score; sits on the end screen's root next to GameEnd.
class EndScreenShow : public eng::Component {
 public:
  static constexpr float Duration = 0.9f;
  eng::GameObject* NewBest = nullptr;  // the banner; set in the template
  std::vector<CountedText> Counts;
  float Elapsed = 0;
  bool Done = false;
  void OnFirstFrame() override;
  void OnFrame() override;

  // The text shown at fraction f (0..1) of the count.
  static std::string TextAt(const CountedText& c, float f);
};

// Titles the stage screen: "复活成功！" when an end screen opened it (a revive), else
// "达成目标！"; and marks the chosen reward cell with its badge.
class StageScreenShow : public eng::Component {
 public:
  eng::Text* Title = nullptr;                // set in the template
  std::array<eng::GameObject*, 3> Chosen{};  // each cell's chosen badge; set in the template
  bool AfterRevive = false;
  void OnCreate() override;
  void OnFrame() override;

 private:
  GameStage* GS = nullptr;
};

// The main menu's extras: souls and starlight, experience as "exp / need", and the red dots on
// the sign-in and talent buttons. Refreshed a few times a second from the hub's records while
// the menu is live.
class MenuShow : public eng::Component {
 public:
  static constexpr float RefreshTime = 0.25f;
  MainSceneUI* UI = nullptr;  // set in the scene
  eng::Text* Souls = nullptr;
  eng::Text* Starlight = nullptr;
  eng::Text* ExpNeed = nullptr;
  eng::GameObject* RegisterDot = nullptr;
  eng::GameObject* TalentDot = nullptr;
  float Timer = 0;
  void OnFrame() override;
  void Refresh();

  // A claim of today's sign-in can be taken now (a new day, or tiers left; with ads off only
  // the free first tier counts).
  static bool SignInReady(const Register& r, const eng::DateTime& now, bool adsOff);
  // Some talent below the top level costs no more than the souls owned.
  static bool TalentAffordable(const PlayerData& pd, int totalTalent);
  // A number as the menu writes it beside the bar: whole up to 7 digits, else the display form.
  static std::string Short(const MyNumber& n);
};

// A talent card's effect and next price under its name, refreshed a few times a second.
class TalentCardShow : public eng::Component {
 public:
  static constexpr float RefreshTime = 0.25f;
  eng::Text* Effect = nullptr;  // set in the template
  eng::Text* Price = nullptr;   // set in the template
  float Timer = 0;
  void OnFrame() override;
  // The two lines for a talent: its effect now and the price of its next level.
  static std::string EffectLine(const Talent& t);
  static std::string PriceLine(const Talent& t);
};

// Eight dots around a circle whose brightness runs round, on the loading cover.
class Spinner : public eng::Component {
 public:
  static constexpr int Dots = 8;
  static constexpr float Period = 0.9f;  // seconds per turn
  std::vector<eng::Image*> Dot;
  float Elapsed = 0;
  void OnFrame() override;
};

// Keeps a coloured label readable on any plate: a light rim under dark text, a dark rim under
// light text, chosen each frame from the text's colour.
class ContrastOutline : public eng::Component {
 public:
  void OnFrame() override;
  static eng::Color RimFor(eng::Color text);
};

}  // namespace menu
