#pragma once
// The main menu of "MainScene": the player's name, highest score with its badge, level,
// experience with its bar, the nine buttons that start a run and open every screen, the colour
// cycle, and the loading cover shown until the player's data is ready (with a message and a
// retry when the profile load failed).

#include <string>
#include <vector>

#include "bignum/MyNumber.h"
#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class MainSceneUI : public eng::Component {
 public:
  static constexpr float ColorStep = 0.075f;  // seconds between colour steps
  static constexpr float RefreshTime = 5;     // seconds between text refreshes
  static constexpr float BarWidth = 1000;     // the experience track
  static constexpr float BarHeight = 70;
  static constexpr float SlowLoadTime = 10;  // seconds before the cover offers a way back

  DataManager* DM = nullptr;
  eng::Text* Name = nullptr;
  eng::Text* Score = nullptr;
  eng::Text* Level = nullptr;
  eng::Text* Exp = nullptr;
  std::vector<eng::Text*> Others;       // further texts of the colour cycle
  std::vector<eng::Image*> ScoreImage;  // the two badge images
  int TotalOthers = 0;
  eng::Button* StartGame = nullptr;
  eng::Button* SearchRank = nullptr;
  eng::Button* LogOut = nullptr;
  eng::Button* OpenRobotShow = nullptr;
  eng::Button* FeedShow = nullptr;
  eng::Button* IntroductionShow = nullptr;
  eng::Button* OpenTalentShow = nullptr;
  eng::Button* OpenCharacterShow = nullptr;
  eng::Button* OpenRegister = nullptr;
  eng::Template* SetDifficultyShowPre = nullptr;
  eng::Template* RankingPre = nullptr;
  eng::Template* RobotShowPre = nullptr;
  eng::Template* TalentShowPre = nullptr;
  eng::Template* IntroductionShowPre = nullptr;
  eng::Template* CharacterShowPre = nullptr;
  eng::Template* RegisterShowPre = nullptr;
  eng::GameObject* Loading = nullptr;
  eng::Image* StartGamePic = nullptr;
  float CurLength = 0;                     // experience bar length, 0..1000
  eng::GameObject* ChangeTrans = nullptr;  // the experience bar's fill
  bool IsIni = false;
  float Timer = 0;
  float UpdateTimer = 0;
  float R = 0, G = 0;
  float Radd = 0.01f, Gadd = 0.03f;
  eng::Color MyColor;
  MyNumber Temp;

  // The notice board button, and the loading cover's message and buttons (set in the scene).
  eng::Button* NoticeShow = nullptr;
  eng::Text* LoadingText = nullptr;
  eng::Button* RetryLoad = nullptr;
  eng::Button* BackToLogin = nullptr;

  void DoLogOut();

  void OnCreate() override;
  void OnFrame() override;

 private:
  float LoadWait = 0;  // seconds spent behind the cover

  void DoStart();
  void DoSearch();
  void DoOpenRobotShow();
  void DoFeedShow();
  void DoIntroductionShow();
  void DoOpenTalentShow();
  void DoOpenCharacterShow();
  void DoOpenRegisterShow();
  void DoOpenNotice();
  void DoRetryLoad();

  void Open(eng::Template* pre);
  void UpdateLoading();
  void ColorStepOnce();
  void RefreshTexts();
};
