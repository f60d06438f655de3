#include "run/GameControl.h"

#include <cmath>
#include <cstdint>

#include "platform/compat.h"
#include "platform/device.h"
#include "platform/format.h"
#include "run/BlockPieceControl.h"
#include "run/BlockRules.h"
#include "run/RunEffects.h"

namespace {

// label = n.Show(), written only when it reads differently (most hits leave the leading digits
// and the length of the souls, and often of the score, as they were).
void ShowIn(const MyNumber& n, eng::Text& label) {
  if (!n.ShowReads(label.text)) label.text = n.Show();
}

}  // namespace

void GameControl::OnCreate() {
  eng::Runtime& rt = Rt();
  // 1. The hub and the canvas.
  DM = Object().GetInParents<DataManager>();
  CanvasTrans = rt.Find("Canvas");
  if (!DM) {
    rt.Logger().Error("GameControl: no DataManager above the game field; the field stays idle");
    return;
  }
  // 2. Templates.
  GameEndPre = rt.LoadTemplate("Prefabs/GameEnd");
  GameStagePre = rt.LoadTemplate("Prefabs/GameStage");
  BlockPiecePre = rt.LoadTemplate("Prefabs/BlockPiece");
  // 3. The run's records.
  GS = DM->GS.get();
  TE = DM->TE.get();
  D = DM->D.get();
  R = &GS->CurR;
  // 4. A random background.
  const int k = rt.RandomInt(1, DM->TotalBackground + 1);
  if (auto* image = Object().Get<eng::Image>()) {
    image->sprite = (k >= 1 && k < static_cast<int>(DM->GameFieldBackground.size()))
                        ? DM->GameFieldBackground[k]
                        : nullptr;
    if (image->sprite) image->color = {1, 1, 1, 1};  // else the template's plain colour stays
  }
  // 5. Scratch number; no pause overlay.
  Temp = MyNumber{};
  if (StopImage) StopImage->SetActive(false);
  // 6. Start bonuses, on the first field of a run only.
  if (GS->ReviveTimes == 0 && GS->StageTimes == 0) {
    R->Damage.Multiple(eng::FormatFixed(TE->StartDamage + 1, 3));
    R->AttackSpeed = R->AttackSpeed * (TE->StartSpeed + 1);
  }
  // 7. Ready.
  IsIni = true;
  RenewText();
}

void GameControl::OnFrame() {
  if (!IsIni || IsEndGame || IsStageGame) return;
  eng::Runtime& rt = Rt();
  const float dt = rt.DeltaTime();
  // 1. Timers.
  Timer -= dt;
  CheckGoalTimer += dt;
  NoTouchTime += dt;
  LastKillTimer += dt;
  // 2. Touch pause.
  if (rt.PointerHeld()) {
    NoTouchTime = 0;
    rt.SetTimeScale(1);
    if (StopImage) StopImage->SetActive(false);
  }
  if (NoTouchTime >= 3.5f) {
    rt.SetTimeScale(0);
    if (StopImage) StopImage->SetActive(true);
  }
  // 3. Speed creep (per frame).
  if (LastKillTimer >= 1.5f && GS->ObstacleSpeedRate < 1.5f) GS->ObstacleSpeedRate += 0.004f;
  // 4. Label shrink.
  if (Timer <= 0) {
    if (ScoreText && ScoreText->fontSize >= 100) ScoreText->fontSize -= 3;
    if (MoneyText && MoneyText->fontSize >= 55) MoneyText->fontSize -= 2;
    Timer = 0.1f;
  }
  // 5. Goal test: the score has reached or passed the goal.
  if (CheckGoalTimer >= 0.25f && !GS->Goal.Compare(GS->Score)) ReachGoal();
}

void GameControl::ReachGoal() {
  eng::Runtime& rt = Rt();
  IsStageGame = true;
  GS->StageTimes += 1;
  const float f = (static_cast<float>(GS->StageTimes) / 6.0f + 1.0f) * 20.0f;
  GS->Goal.Multiple(eng::FormatGeneral(f));
  rt.Dev().Vibrate();
  rt.PlaySound("Sound/Stage");
  HandOver(GameStagePre, "GameControl: no \"Prefabs/GameStage\"; the run cannot continue",
           ScreenFx::Kind::Goal);
}

void GameControl::EndGame() {
  // Several blocks may touch the player in the same step; the field hands over once.
  if (IsEndGame || IsStageGame || !IsIni) return;
  IsEndGame = true;
  HandOver(GameEndPre, "GameControl: no \"Prefabs/GameEnd\"; the run ends without an end screen",
           ScreenFx::Kind::Death);
}

void GameControl::HandOver(eng::Template* next, const char* missing, ScreenFx::Kind moment) {
  eng::Runtime& rt = Rt();
  // The touch pause belongs to the field: whatever follows it starts with time running, even
  // when the pause began in this very frame (the goal reached, or a block moving onto the
  // player, just as the 3.5 s ran out).
  rt.SetTimeScale(1);
  if (next)
    rt.Spawn(*next, CanvasTrans);
  else
    rt.Logger().Error(missing);
  rt.Destroy(Object());
  // Shown over the next screen, which is already open: nothing waits for it.
  if (Fx && CanvasTrans)
    ScreenFx::Play(*CanvasTrans, moment, 0x51ED2700u + static_cast<uint32_t>(GS->StageTimes),
                   Fx->Enabled);
}

void GameControl::RenewText() {
  if (!IsIni) return;
  // 1. Score and souls.
  if (ScoreText) ShowIn(GS->Score, *ScoreText);
  if (MoneyText) ShowIn(GS->Money, *MoneyText);
  // 2. Progress in thousandths, truncated.
  uint64_t progress = 0;
  if (MyNumber::ShortRatio(GS->Score.Value, 1000, GS->Goal.Value, progress)) {
    CurLength = static_cast<float>(progress);  // below 2^32: the same float its text reads as
  } else {
    Temp.Value = GS->Score.Value;
    Temp.MultipleDevide("1000", GS->Goal.Value);
    CurLength = eng::ParseFloat(Temp.Value).value_or(0);
    if (!std::isfinite(CurLength)) CurLength = 0;
  }
  // 3. Percentage.
  if (Percentage) {
    if (percentText_.empty() || Percentage->text != percentText_ ||
        eng::BitCast<uint32_t>(CurLength) != eng::BitCast<uint32_t>(percentFrom_)) {
      percentText_ = eng::FormatFixed(CurLength / 10, 1) + "%";
      percentFrom_ = CurLength;
      Percentage->text = percentText_;
    }
  }
  // 4. The bar: 1000 units wide, left end at -500.
  if (ChangeTrans) {
    ChangeTrans->SetAnchoredPosition({CurLength * 0.5f - 500, 0});
    ChangeTrans->SetSize({CurLength, 40});
  }
  if (PlayerModel) PlayerModel->SetAnchoredPosition({CurLength - 500, 0});
}

void GameControl::BigScoreText() {
  if (ScoreText) ScoreText->fontSize = 130;
  if (MoneyText) MoneyText->fontSize = 75;
  RenewText();
}

void GameControl::BreakBlock(eng::Vec3 Pos, eng::Color MyColor) {
  eng::Runtime& rt = Rt();
  // 1. Two rings of 14 pieces; the second flies at half speed.
  const float theta = 0.44879895f;
  if (BlockPiecePre) {
    for (float rate : {1.0f, 0.5f}) {
      for (int k = 1; k <= 14; ++k) {
        eng::GameObject* piece = rt.Spawn(*BlockPiecePre, PieceTrans ? PieceTrans : &Object());
        if (!piece) continue;
        piece->SetWorldPosition(Pos);
        if (auto* image = piece->Get<eng::Image>()) image->color = MyColor;
        const float a = static_cast<float>(k) * theta;
        if (auto* bp = piece->Get<BlockPieceControl>()) {
          bp->Ini({std::cos(a), std::sin(a), 0}, rate);
          if (Fx && Fx->Enabled) bp->FadeOut();
        }
      }
    }
  }
  if (Fx) Fx->Burst(Pos, MyColor, BlockRules::Souls(GS->StageTimes));
  // 2. The speed creep starts again.
  LastKillTimer = 0;
  GS->ObstacleSpeedRate = 1;
}

void GameControl::PlayHit() {
  if (Hit) Hit->Play();
}
