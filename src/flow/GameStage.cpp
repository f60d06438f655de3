/*
 * Shows the run's current numbers, waits for a reward cell to fill in ChooseId and Value, then
 * writes that factor into the GameStat it shares with DataManager. Confirm applies the reward
 * before handing over to the next field. Exit goes straight to the end screen and leaves the run's
 * numbers untouched.
 */
#include "flow/GameStage.h"

#include "platform/format.h"

void GameStage::OnCreate() {
  eng::Runtime& rt = Rt();
  // 1. Hub, templates, canvas.
  DM = Object().GetInParents<DataManager>();
  GameFieldPre = rt.LoadTemplate("Prefabs/GameField");
  GameEndPre = rt.LoadTemplate("Prefabs/GameEnd");
  CanvasTrans = rt.Find("Canvas");
  // 2. Nothing chosen yet.
  if (ConfirmButton) ConfirmButton->interactable = false;
  // 3. The texts.
  if (!DM) {
    rt.Logger().Error("GameStage: no DataManager above the screen; it stays idle");
    return;
  }
  Ini();
}

void GameStage::Ini() {
  GS = DM->GS.get();
  if (Score) Score->text = GS->Score.Show();
  if (MultipleRate) MultipleRate->text = GS->MultipleRate.Show();
  if (Damage) Damage->text = GS->CurR.Damage.Show();
  if (BlockMultipleRate) BlockMultipleRate->text = eng::FormatFixed(GS->BlockMultipleRate, 4);
}

void GameStage::OnFrame() {
  // Polled, because cells write ChooseId directly. The button is never disabled again, since a
  // choice can change but not be withdrawn.
  if (ConfirmButton && !ConfirmButton->interactable && ChooseId != 0)
    ConfirmButton->interactable = true;
}

void GameStage::DoConfirm() {
  // GS stays null when OnCreate found no DataManager, and ApplyReward dereferences it unchecked.
  if (!Alive() || !GS || ChooseId == 0) return;
  ApplyReward();
  HandOver(GameFieldPre, "Prefabs/GameField");
}

void GameStage::Exit() {
  if (!Alive()) return;
  HandOver(GameEndPre, "Prefabs/GameEnd");
}

void GameStage::ApplyReward() {
  switch (ChooseId) {
    case 1:  // the weapon hits harder
      GS->CurR.Damage.Multiple(eng::FormatFixed(Value, 4));
      break;
    case 2:  // rows grow more slowly
      GS->BlockMultipleRate = GS->BlockMultipleRate * Value;
      break;
    case 3:  // the next rows are weaker, never below 1
      GS->MultipleRate.Multiple(eng::FormatFixed(Value, 4));
      // Zero would survive every later multiplication, so a product stored as "0" restarts at "1".
      if (GS->MultipleRate.Value == "0") GS->MultipleRate.Value = "1";
      break;
    default:
      Rt().Logger().Error("GameStage: unknown reward " + std::to_string(ChooseId));
  }
}

void GameStage::HandOver(eng::Template* next, const char* what) {
  eng::Runtime& rt = Rt();
  if (next)
    rt.Spawn(*next, CanvasTrans);
  else
    rt.Logger().Error(std::string("GameStage: no \"") + what + "\"; nothing follows the screen");
  rt.Destroy(Object());
}
