/*
 * Lets the player tune the shared Difficulty before a run and hands over to the game field. The
 * button handlers only change DM->D or the super mode flag and switch buttons at the limits.
 * OnFrame then rebuilds the texts, score bonus and level label from that state, so a handler never
 * has to refresh the display.
 */
#include "flow/SetDifficulty.h"

#include "platform/format.h"

void SetDifficulty::OnCreate() {
  DM = Object().GetInParents<DataManager>();
  GameFieldPre = Rt().LoadTemplate("Prefabs/GameField");
  CanvasTrans = Rt().Find("Canvas");
  T = Object().GetAllInChildren<eng::Text>();
  B = Object().GetAllInChildren<eng::Button>();

  // Every setting starts at 0: nothing to decrease.
  SetInteractable(0, false);
  SetInteractable(2, false);
  SetInteractable(4, false);
  // Super mode is offered from a highest score of 13 digits.
  if (!DM || !DM->PD || DM->PD->HighestScore.Value.size() <= 12) SetInteractable(6, false);
}

void SetDifficulty::SetInteractable(size_t index, bool on) {
  if (index < B.size()) B[index]->interactable = on;
}

void SetDifficulty::OnFrame() {
  // Indices up to 6 are used below, so a template with fewer texts shows nothing rather than
  // reading past the end.
  if (!DM || T.size() < 7) return;
  const Difficulty& D = *DM->D;
  T[1]->text = "仆从生成速率\n+" + eng::FormatFixed(D.BlockSpawnRate * 100, 2) + "%";
  T[2]->text = "仆从增强速率\n+" + eng::FormatFixed(D.BlockMultipleRate * 100, 2) + "%";
  T[3]->text = "仆从初始强度\n+" + eng::FormatFixed(D.BlockIni, 0);
  SM = D.ScoreMultiple();
  T[4]->text = "额外得分\n+" + eng::FormatFixed(SM * 100, 2) + "%";

  // Upper bounds are inclusive and SM is a ratio: 8 reads "+800.00%" and still gets the lowest
  // level, while anything above it gets the next.
  if (SM <= 8) {
    ss = "简单";
    MyColor = {0, 0, 0, 1};
  } else if (SM <= 20) {
    ss = "普通";
    MyColor = {0, 0, 1, 1};
  } else if (SM <= 35) {
    ss = "困难";
    MyColor = {1, 0.92156863f, 0.015686275f, 1};
  } else if (SM <= 50) {
    ss = "噩梦";
    MyColor = {1, 0.5f, 1, 1};
  } else {
    ss = "地狱";
    MyColor = {1, 0, 0, 1};
  }

  T[5]->text = DM->GS->SuperMode ? "超能模式:开启" : "超能模式:关闭";
  T[6]->text = ss;
  T[6]->color = MyColor;
}

void SetDifficulty::AddBlockSpawnRate() {
  if (!DM) return;
  DM->D->BlockSpawnRate += 0.25f;
  // Steps of 0.25 are exact in a float, so from 0 the twelfth press reaches 3 and disables plus;
  // 2.75 after eleven leaves it usable.
  if (DM->D->BlockSpawnRate >= 2.95f) SetInteractable(1, false);
  SetInteractable(0, true);
}

void SetDifficulty::MinusBlockSpawnRate() {
  if (!DM) return;
  DM->D->BlockSpawnRate -= 0.25f;
  if (DM->D->BlockSpawnRate <= 0.05f) SetInteractable(0, false);
  SetInteractable(1, true);
}

void SetDifficulty::AddBlockMultipleRate() {
  if (!DM) return;
  DM->D->BlockMultipleRate += 0.25f;
  if (DM->D->BlockMultipleRate >= 2.95f) SetInteractable(3, false);
  SetInteractable(2, true);
}

void SetDifficulty::MinusBlockMultipleRate() {
  if (!DM) return;
  DM->D->BlockMultipleRate -= 0.25f;
  if (DM->D->BlockMultipleRate <= 0.05f) SetInteractable(2, false);
  SetInteractable(3, true);
}

void SetDifficulty::AddBlockIni() {
  if (!DM) return;
  DM->D->BlockIni *= 2;
  // Doubling 0 gives 0, so the first press is lifted to 1. After that come 2, 4 and so on to 8192,
  // then 16384, which passes the limit and disables plus.
  if (DM->D->BlockIni <= 0.1f) DM->D->BlockIni = 1;
  if (DM->D->BlockIni >= 10000) SetInteractable(5, false);
  SetInteractable(4, true);
}

void SetDifficulty::MinusBlockIni() {
  if (!DM) return;
  DM->D->BlockIni *= 0.5f;
  // Mirrors the jump from 0 to 1: halving 2 gives 1, which stays, but halving 1 gives 0.5, which
  // snaps to 0.
  if (DM->D->BlockIni <= 0.9f) {
    DM->D->BlockIni = 0;
    SetInteractable(4, false);
  }
  SetInteractable(5, true);
}

void SetDifficulty::ChangeSuperMode() {
  if (DM) DM->GS->SuperMode = !DM->GS->SuperMode;
}

void SetDifficulty::DoConfirm() {
  if (!GameFieldPre || !CanvasTrans) {
    // Without a field to hand over to, stay open so the player can still go back.
    Rt().Logger().Error(
        "SetDifficulty: \"Prefabs/GameField\" or \"Canvas\" missing; run not started");
    return;
  }
  Rt().Spawn(*GameFieldPre, CanvasTrans);
  Rt().Destroy(Object());
}

void SetDifficulty::Back() {
  // Only going back clears Gaming; DoConfirm leaves it as it is.
  if (DM) DM->Gaming = false;
  Rt().Destroy(Object());
}
