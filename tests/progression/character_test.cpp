/*
 * Checks how the starlight total, held as text in AdExp, opens characters and how the character
 * screen shows and changes the choice. The first test sets a total, lets the periodic unlock pass
 * run and reads the unlock flags. The second opens the screen and follows one cell from locked to
 * chosen, stepping frames between a change and its check because the cells update as time runs.
 */
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "progression/CharacterModel.h"
#include "progression/CreateCharacterModel.h"
#include "support/MenuWorld.h"

namespace {

TEST(CharacterManager, UnlocksByStarlightAlsoDuringARun) {
  const struct {
    const char* starlight;
    bool second, ninth;
  } cases[] = {{"0", false, false},
               {"29", false, false},
               {"30", true, false},
               {"240", true, true},
               {"100000000000000000000", true, true}};
  for (const auto& c : cases) {
    MenuWorld w;
    w.Ready();
    w.DM->Gaming = true;  // it works during runs too
    w.PD().AdExp.Value = c.starlight;
    w.h.StepSeconds(1.05f);
    EXPECT_TRUE(w.DM->C[1].Unlock);
    EXPECT_EQ(w.DM->C[2].Unlock, c.second) << c.starlight;
    EXPECT_EQ(w.DM->C[9].Unlock, c.ninth) << c.starlight;
  }
}

TEST(CharacterScreen, CellsLocksAndChoice) {
  MenuWorld w;
  w.Ready();
  eng::GameObject* screen = w.Open("Prefabs/CharacterShow");
  w.h.Step();
  CreateCharacterModel& ccm = *screen->Get<CreateCharacterModel>();
  ASSERT_EQ(ccm.Content->Children().size(), 9u);
  EXPECT_EQ(ccm.Content->Size().y, 3250.0f);
  EXPECT_EQ(ccm.T->text, "星辉:0.00^E0");
  // Character ids start at 1 and the children at 0, so cell(2) is child 1.
  auto cell = [&](int id) -> CharacterModel& {
    return *ccm.Content->Children()[id - 1]->Get<CharacterModel>();
  };
  EXPECT_EQ(cell(1).T[0]->text, "蓝白条纹");
  EXPECT_TRUE(cell(1).Mark->ActiveSelf());
  EXPECT_FALSE(cell(1).B->interactable);
  EXPECT_FALSE(cell(2).B->interactable);
  EXPECT_TRUE(cell(2).Unlock->ActiveSelf());
  EXPECT_EQ(cell(2).UnlockText->text, "解锁所需星辉:\n3.00^E1");

  w.PD().AdExp.Value = "30";
  w.h.StepSeconds(1.05f);
  ASSERT_TRUE(cell(2).B->interactable);
  ASSERT_TRUE(w.h.Press(cell(2).Object()));
  EXPECT_EQ(w.PD().CurCharacterId, 2);
  // The marks are compared after one more frame, while the chosen id above changes with the press
  // itself.
  w.h.Step();
  EXPECT_TRUE(cell(2).Mark->ActiveSelf());
  EXPECT_FALSE(cell(1).Mark->ActiveSelf());
}

}  // namespace
