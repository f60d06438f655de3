#pragma once
// The end screen ("Prefabs/GameEnd"): score, experience and souls of the run with their rank
// badges, and the revives used. Revive continues the same run through a stage reward screen
// (the first free, the second and third after an interstitial, the fourth after a rewarded
// video that pays); close books the run into the profile.

#include <array>

#include "ads/InterstitialAd.h"
#include "ads/RewardAd.h"
#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class GameEnd : public eng::Component {
 public:
  DataManager* DM = nullptr;
  GameStat* GS = nullptr;
  eng::Text* Score = nullptr;               // set in the template
  eng::Text* Exp = nullptr;                 // set in the template
  eng::Text* Money = nullptr;               // set in the template
  eng::Text* Revive = nullptr;              // set in the template: count + " / 4"
  eng::Text* Tips = nullptr;                // set in the template; rewritten when ads are off
  std::array<eng::Image*, 2> ScoreImage{};  // set in the template
  std::array<eng::Image*, 2> ExpImage{};    // set in the template
  std::array<eng::Image*, 2> MoneyImage{};  // set in the template
  eng::GameObject* CanvasTrans = nullptr;
  eng::Template* GameStagePre = nullptr;
  eng::Button* ReviveButton = nullptr;  // set in the template
  int ExpValue = 0;
  int LoadTime = 0;  // presses of the revive button on this screen
  RewardAd* RA = nullptr;
  InterstitialAd* IA = nullptr;
  bool StartShow = false;  // an ad has been shown for the pending revive
  bool Reviving = false;   // revive was pressed on this screen
  bool End = false;        // a revive was granted; the screen does nothing more
  bool TestMode = false;   // copy of AdIni.TestMode

  void Ini();
  void DoRevive();  // button action
  void DoClose();   // button action

  // Rank badge 1..7 for a number of score (or experience) digits and of soul digits.
  static int ScoreMark(int digits);
  static int MoneyMark(int digits);

  void OnCreate() override;
  void OnFrame() override;

 private:
  void ReviveSucceed();
  void ShowMark(std::array<eng::Image*, 2>& pair, int k);
  bool Closed = false;  // DoClose ran: the run is booked once
};
