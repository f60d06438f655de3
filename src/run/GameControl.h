#pragma once
// The run controller on the root of a game field: links the field to the hub's run state,
// shows score, souls and goal progress, pauses without a touch, creeps the rows' speed, and
// hands over to the stage screen (goal reached) or the end screen (a block touched the player).

#include <string>

#include "bignum/MyNumber.h"
#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "run/ScreenFx.h"
#include "run/SoundSource.h"

class RunEffects;

class GameControl final : public eng::Component {
 public:
  DataManager* DM = nullptr;
  Difficulty* D = nullptr;
  TalentEffect* TE = nullptr;
  GameStat* GS = nullptr;
  eng::GameObject* CanvasTrans = nullptr;  // "Canvas": parent of the screens after the field
  eng::Text* ScoreText = nullptr;          // set in the field template
  eng::Text* MoneyText = nullptr;          // set in the field template
  eng::Text* Percentage = nullptr;         // set in the field template
  Robot* R = nullptr;                      // the very GS->CurR
  bool IsIni = false;
  eng::Template* GameEndPre = nullptr;
  eng::Template* BlockPiecePre = nullptr;
  eng::Template* GameStagePre = nullptr;
  float Timer = 0;           // countdown of the label shrink
  float CheckGoalTimer = 0;  // time since creation; the goal test starts at 0.25 s
  bool IsEndGame = false;
  bool IsStageGame = false;
  float NoTouchTime = 0;
  SoundSource* Hit = nullptr;            // set in the field template
  eng::GameObject* StopImage = nullptr;  // pause overlay, set in the field template
  // Parent of the debris of broken blocks, below the pause overlay (the field itself when unset).
  eng::GameObject* PieceTrans = nullptr;
  // The field's effects layer (hit flashes, bursts, popups); set in the field template.
  RunEffects* Fx = nullptr;
  MyNumber Temp;
  float CurLength = 0;  // goal progress in thousandths
  float LastKillTimer = 0;
  eng::GameObject* ChangeTrans = nullptr;  // fill of the goal bar, set in the field template
  eng::GameObject* PlayerModel = nullptr;  // marker on the goal bar, set in the field template

  void EndGame();
  void BreakBlock(eng::Vec3 Pos, eng::Color MyColor);
  void BigScoreText();
  void RenewText();
  void PlayHit();

  void OnCreate() override;
  void OnFrame() override;

 private:
  // The percentage label as RenewText last wrote it and the progress it was written from: the
  // text is formatted again only when the progress (or the label) changed.
  float percentFrom_ = 0;
  std::string percentText_;
  void ReachGoal();
  // Opens the next screen (or logs `missing`) and destroys the field, with time running; the
  // moment's effect then plays over the next screen.
  void HandOver(eng::Template* next, const char* missing, ScreenFx::Kind moment);
};
