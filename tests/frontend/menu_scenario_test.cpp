// One day of a returning player, through the real main scene and real clicks: sign in, buy a
// talent, choose a robot and a character, start a run at a chosen difficulty, play it to its
// end, close the end screen, and see the menu refresh.
#include <gtest/gtest.h>

#include "frontend/MainSceneUI.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "progression/CharacterModel.h"
#include "progression/CreateCharacterModel.h"
#include "progression/CreateRobotModel.h"
#include "progression/CreateTalentModel.h"
#include "progression/RegisterManager.h"
#include "progression/RobotModel.h"
#include "progression/TalentIntro.h"
#include "support/MenuWorld.h"

namespace {

// The newest screen opened under the menu.
eng::GameObject& Newest(MenuWorld& w) {
  return *w.menu->Children().back();
}

TEST(MenuScenario, ADayBetweenRuns) {
  MenuWorld w{MenuWorld::Options{.ads = true, .mainScene = true}};
  eng::SetClockSource(w.h.rt, [] { return eng::DateTime{2024, 6, 2, 9, 30, 0}; });
  // A returning level-4 player with 30 starlight who signed in yesterday.
  eng::CloudObject profile;
  profile.className = "PlayerData";
  profile.id = "p1";
  profile.keys = {{"Exp", std::string("20")},
                  {"Money", std::string("500")},
                  {"AdExp", std::string("30")},
                  {"HighestScore", std::string("0")},
                  {"Level", int32_t{4}},
                  {"CurRobotId", int32_t{1}},
                  {"CurCharacterId", int32_t{1}},
                  {"HasRegistered", int32_t{3}},
                  {"RegisterTime", eng::DateTime{2024, 6, 1, 20, 0, 0}}};
  w.cloud.PutObject(profile);
  w.cloud.users["u1"].keys["DataObjectId"] = std::string("p1");
  w.Ready();
  MainSceneUI& ui = *w.menu->Get<MainSceneUI>();
  PlayerData& PD = w.PD();
  ASSERT_EQ(ui.Level->text, "Lv.4");
  ASSERT_EQ(ui.Score->text, "0.00^E0");

  // Sign in for the new day: the free tier pays 30 × 49 souls at level 4.
  ASSERT_TRUE(w.h.Press(ui.OpenRegister->Object()));
  RegisterManager& sign = *Newest(w).Get<RegisterManager>();
  w.h.Step();
  ASSERT_TRUE(w.h.Press(sign.B->Object()));
  EXPECT_EQ(PD.Money.Value, "1970");
  ASSERT_TRUE(w.h.Press(*MenuWorld::Find(&sign.Object(), "Close")));

  // Buy talent 1's first level for 15 souls.
  ASSERT_TRUE(w.h.Press(ui.OpenTalentShow->Object()));
  CreateTalentModel& talents = *Newest(w).Get<CreateTalentModel>();
  ASSERT_TRUE(w.h.Press(*talents.Content->Children()[0]));
  TalentIntro& intro = *w.canvas->GetAllInChildren<TalentIntro>().at(0);
  w.h.Step();
  ASSERT_TRUE(w.h.Press(intro.B->Object()));
  EXPECT_EQ(PD.T[1].Level, 1);
  EXPECT_EQ(PD.Money.Value, "1955");
  ASSERT_TRUE(w.h.Press(*MenuWorld::Find(&intro.Object(), "Close")));
  ASSERT_TRUE(w.h.Press(*MenuWorld::Find(&talents.Object(), "Close")));

  // Choose robot 3 (unlocked at level 4) and character 2 (30 starlight).
  ASSERT_TRUE(w.h.Press(ui.OpenRobotShow->Object()));
  eng::GameObject& robots = Newest(w);
  w.h.StepSeconds(1.1f);
  ASSERT_TRUE(w.h.Press(*robots.Get<CreateRobotModel>()->Content->Children()[2]));
  EXPECT_EQ(PD.CurRobotId, 3);
  ASSERT_TRUE(w.h.Press(*MenuWorld::Find(&robots, "Close")));
  ASSERT_TRUE(w.h.Press(ui.OpenCharacterShow->Object()));
  eng::GameObject& characters = Newest(w);
  w.h.Step();
  ASSERT_TRUE(w.h.Press(*characters.Get<CreateCharacterModel>()->Content->Children()[1]));
  EXPECT_EQ(PD.CurCharacterId, 2);
  ASSERT_TRUE(w.h.Press(*MenuWorld::Find(&characters, "Close")));

  // Start a run with a faster spawn rate.
  ASSERT_TRUE(w.h.Press(ui.StartGame->Object()));
  ASSERT_TRUE(w.DM->Gaming);
  eng::GameObject& difficulty = Newest(w);
  auto buttons = difficulty.GetAllInChildren<eng::Button>();
  ASSERT_TRUE(w.h.Press(buttons[1]->Object()));
  ASSERT_TRUE(w.h.Press(buttons[1]->Object()));
  ASSERT_TRUE(w.h.Press(*MenuWorld::Find(&difficulty, "Confirm")));
  EXPECT_EQ(w.DM->D->BlockSpawnRate, 0.5f);
  EXPECT_EQ(w.DM->GS->CurR.Spr, w.DM->RS[3].Spr) << "the run shows the chosen robot";

  // Play: the finger rests under the player's piece; stage rewards are taken as they come.
  bool closed = false;
  for (int frame = 0; frame < 60 * 400 && !closed; ++frame) {
    if (eng::GameObject* stage = w.h.rt.Find("GameStage")) {
      w.h.Release();
      w.h.Step(2);
      ASSERT_TRUE(w.h.Press(*MenuWorld::Find(stage, "Reward1")));
      ASSERT_TRUE(w.h.Press(*MenuWorld::Find(stage, "ConfirmButton")));
    } else if (eng::GameObject* end = w.h.rt.Find("GameEnd")) {
      w.h.Release();
      w.h.Step(2);
      ASSERT_TRUE(w.h.Press(*MenuWorld::Find(end, "CloseButton")));
      closed = true;
    } else {
      w.h.Hold({540, 260});
      w.h.Step();
    }
  }
  w.h.Release();
  ASSERT_TRUE(closed) << "the run never ended";
  EXPECT_FALSE(w.DM->Gaming);
  ASSERT_TRUE(PD.HighestScore.Compare("0")) << "the run scored";

  // The menu shows the booked run within five seconds.
  w.h.StepSeconds(5.1f);
  EXPECT_EQ(ui.Score->text, PD.HighestScore.Show());
  EXPECT_EQ(ui.Level->text, "Lv." + std::to_string(PD.Level));
  EXPECT_EQ(ui.Exp->text, PD.Exp.Show());
  const eng::CloudObject* stored = w.cloud.Object("PlayerData", "p1");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::get<std::string>(stored->keys.at("HighestScore")), PD.HighestScore.Value);
  EXPECT_EQ(std::get<int32_t>(stored->keys.at("CurRobotId")), 3);
  EXPECT_EQ(std::get<int32_t>(stored->keys.at("HasRegistered")), 1);
}

}  // namespace
