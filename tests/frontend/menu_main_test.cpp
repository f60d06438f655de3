/*
 * Runs the main scene against fake cloud and publisher services and checks what the menu shows and
 * where its buttons lead. The menu keeps its loading panel up until DataIni is set, then refreshes
 * score, level, experience bar and badge about every five seconds and steps its colours far more
 * often. Both stand still while Gaming is set. Tests that change a record therefore step 5.1
 * seconds before they read the menu, and the two loading tests hold back the cloud's answers
 * instead of calling Ready.
 */
#include <gtest/gtest.h>

#include "flow/SetDifficulty.h"
#include "frontend/MainSceneUI.h"
#include "frontend/UIControl.h"
#include "platform/ui.h"
#include "progression/CreateCharacterModel.h"
#include "progression/CreateRobotModel.h"
#include "progression/CreateTalentModel.h"
#include "progression/RankingControl.h"
#include "progression/RegisterManager.h"
#include "support/MenuWorld.h"

namespace {

struct MainMenu : ::testing::Test {
  MenuWorld w{MenuWorld::Options{.mainScene = true}};
  MainSceneUI* ui = nullptr;
  // A fatal failure here keeps the test body from running, so the tests can use ui without a null
  // check.
  void SetUp() override {
    ASSERT_NE(w.menu, nullptr);
    ui = w.menu->Get<MainSceneUI>();
    ASSERT_NE(ui, nullptr);
  }
  // Steps one frame at a time until the hub is ready; the menu runs later in that frame.
  void StepToReady() {
    for (int i = 0; i < 300 && !w.DM->DataIni; ++i) w.h.Step();
    ASSERT_TRUE(w.DM->DataIni);
  }
  const eng::Sprite* Badge() const { return ui->ScoreImage[0]->sprite; }
};

TEST_F(MainMenu, TheFirstReadyFrameShowsEverythingAtOnce) {
  w.h.Step();
  EXPECT_TRUE(ui->Loading->ActiveSelf());
  StepToReady();
  EXPECT_FALSE(ui->Loading->ActiveSelf());
  EXPECT_EQ(ui->Name->text, "测试玩家");
  EXPECT_EQ(ui->Score->text, "0.00^E0");
  EXPECT_EQ(ui->Level->text, "Lv.1");
  EXPECT_EQ(ui->Exp->text, "0.00^E0");
  ASSERT_NE(Badge(), nullptr);
  EXPECT_EQ(Badge()->path, "Pic/Mark/1");
  EXPECT_EQ(ui->ScoreImage[1]->sprite, Badge());
  EXPECT_EQ(ui->ChangeTrans->Size().x, 0.0f);
  EXPECT_EQ(ui->ChangeTrans->AnchoredPosition().x, -500.0f);
}

TEST_F(MainMenu, BadgeBandsByDigits) {
  w.Ready();
  // The cases take both ends of each band: 1 to 3 digits, 4 to 7, 8 to 12, 13 to 18, 19 to 25, 26
  // to 33, and 34 upwards, with 90 as a far value.
  const struct {
    int digits, badge;
  } cases[] = {{1, 1},  {3, 1},  {4, 2},  {7, 2},  {8, 3},  {12, 3}, {13, 4},
               {18, 4}, {19, 5}, {25, 5}, {26, 6}, {33, 6}, {34, 7}, {90, 7}};
  for (const auto& c : cases) {
    w.PD().HighestScore.Value = "9" + std::string(c.digits - 1, '0');
    w.h.StepSeconds(5.1f);
    ASSERT_NE(Badge(), nullptr);
    EXPECT_EQ(Badge()->path, "Pic/Mark/" + std::to_string(c.badge)) << c.digits << " digits";
  }
}

TEST_F(MainMenu, ExperienceBar) {
  w.Ready();
  const struct {
    int level;
    const char* exp;
    float length;
  } cases[] = {
      {7, "405", 500},   // half of 810
      {8, "1", 0},       // below a thousandth of 1010
      {1, "15", 1000},   // exactly the need
      {1, "985", 1000},  // more than a level's worth stops at the end of the track
  };
  for (const auto& c : cases) {
    w.PD().Level = c.level;
    w.PD().Exp.Value = c.exp;
    w.h.StepSeconds(5.1f);
    EXPECT_EQ(ui->CurLength, c.length) << c.exp;
    EXPECT_EQ(ui->ChangeTrans->Size().x, c.length);
    EXPECT_EQ(ui->ChangeTrans->Size().y, 70.0f);
    // The position moves by half the length so that the left end stays put: a bar of 500 sits at
    // -250 and starts at -500.
    EXPECT_EQ(ui->ChangeTrans->AnchoredPosition().x, c.length * 0.5f - 500);
  }
}

TEST_F(MainMenu, ColourTurnPoints) {
  StepToReady();  // colour step 1 ran in this frame
  // One step every 0.075 s, that is every fifth frame at 60 frames a second.
  auto steps = [&](int n) { w.h.Step(5 * n); };
  // G grows by 0.03 a step and R by 0.01, and each turns on the step that takes it past 1: G at 34
  // * 0.03 = 1.02, R at 101 * 0.01 = 1.01.
  steps(32);  // 33 steps
  EXPECT_GT(ui->Gadd, 0) << "G is 0.99 after 33 steps";
  steps(1);
  EXPECT_NEAR(ui->G, 1.02f, 1e-4);
  EXPECT_LT(ui->Gadd, 0) << "G turns after 34 steps";
  // 34 steps are done, so 66 more make 100, where R is about 1 and has not turned yet.
  steps(100 - 34);
  EXPECT_GT(ui->Radd, 0);
  steps(1);  // 101 steps
  EXPECT_NEAR(ui->R, 1.01f, 1e-3);
  EXPECT_LT(ui->Radd, 0);
  EXPECT_EQ(ui->MyColor, (eng::Color{ui->R, ui->G, 1, 1}));
  EXPECT_EQ(ui->StartGamePic->color, ui->MyColor);
  EXPECT_EQ(ui->Score->color, ui->MyColor);
  EXPECT_EQ(ui->Others[0]->color, ui->MyColor);
}

TEST_F(MainMenu, StartSetsGamingFirstAndTheMenuStandsStill) {
  w.Ready();
  w.h.StepSeconds(1);
  ASSERT_TRUE(w.h.Press(ui->StartGame->Object()));
  EXPECT_TRUE(w.DM->Gaming);
  EXPECT_EQ(w.DM->GS->Goal.Value, "100") << "NewGame ran";
  auto screens = w.menu->GetAllInChildren<SetDifficulty>();
  ASSERT_EQ(screens.size(), 1u);

  const float r = ui->R;
  w.PD().HighestScore.Value = "123456";
  // Six seconds is longer than the refresh interval, so an unchanged score means the menu is
  // paused and not merely waiting.
  w.h.StepSeconds(6);
  EXPECT_EQ(ui->R, r) << "no colour steps while a run is being set up";
  EXPECT_EQ(ui->Score->text, "0.00^E0") << "no refresh either";

  screens[0]->Back();
  w.h.StepSeconds(5.1f);
  EXPECT_EQ(ui->Score->text, "1.23^E5");
  EXPECT_NE(ui->R, r);
}

TEST_F(MainMenu, ButtonsOpenTheirScreens) {
  w.Ready();
  struct Case {
    eng::Button* button;
    std::function<bool()> opened;
  };
  // The null pointer only carries the screen's type; the returned check wants exactly one such
  // component under the menu.
  auto has = [&](auto* type) {
    using T = std::remove_pointer_t<decltype(type)>;
    return [this] { return w.menu->GetAllInChildren<T>().size() == 1; };
  };
  const Case cases[] = {
      {ui->SearchRank, has(static_cast<RankingControl*>(nullptr))},
      {ui->OpenRobotShow, has(static_cast<CreateRobotModel*>(nullptr))},
      {ui->IntroductionShow, has(static_cast<UIControl*>(nullptr))},
      {ui->OpenTalentShow, has(static_cast<CreateTalentModel*>(nullptr))},
      {ui->OpenCharacterShow, has(static_cast<CreateCharacterModel*>(nullptr))},
      {ui->OpenRegister, has(static_cast<RegisterManager*>(nullptr))},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w.h.Press(c.button->Object())) << c.button->Object().Name();
    EXPECT_TRUE(c.opened()) << c.button->Object().Name();
    // Every screen closes itself with its close button.
    eng::GameObject* screen = w.menu->Children().back();
    // Closing each screen before the next case keeps the newest one last among the menu's
    // children. The id is kept because the object is gone after the click.
    const eng::ObjectId id = screen->Id();
    ASSERT_TRUE(w.h.Press(*MenuWorld::Find(screen, "Close"))) << c.button->Object().Name();
    EXPECT_EQ(w.h.rt.Find(id), nullptr) << c.button->Object().Name();
  }

  ASSERT_TRUE(w.h.Press(ui->FeedShow->Object()));
  EXPECT_EQ(w.publisher.feedOpened, 1);
}

TEST_F(MainMenu, IntroductionExplainsAndCloses) {
  w.Ready();
  ASSERT_TRUE(w.h.Press(ui->IntroductionShow->Object()));
  auto screens = w.menu->GetAllInChildren<UIControl>();
  ASSERT_EQ(screens.size(), 1u);
  eng::GameObject& screen = screens[0]->Object();
  const eng::ObjectId id = screen.Id();
  EXPECT_TRUE(w.h.HasText("击碎仆从获得灵魂"));
  ASSERT_TRUE(w.h.Press(*MenuWorld::Find(&screen, "Ok")));
  EXPECT_EQ(w.h.rt.Find(id), nullptr);
}

TEST_F(MainMenu, NoticeBoardErrorShowsInTheHubLabel) {
  w.Ready();
  w.publisher.noticeOk = false;
  // Holding the publisher keeps its answer back until Release, so the error arrives after the
  // click has returned.
  w.publisher.hold = true;
  ASSERT_TRUE(w.h.Press(ui->NoticeShow->Object()));
  w.publisher.Release("OpenNotice");
  w.h.Step(3);
  ASSERT_NE(w.DM->Label, nullptr);
  EXPECT_EQ(w.DM->Label->text, w.publisher.noticeError);
}

TEST_F(MainMenu, LogOutReturnsToTheLoginScene) {
  w.Ready();
  ASSERT_TRUE(w.h.Press(ui->LogOut->Object()));
  w.h.Step(5);
  EXPECT_TRUE(w.cloud.Called("LogOut"));
  EXPECT_EQ(w.h.rt.SceneName(), "LoginScene");
}

TEST_F(MainMenu, AFailedLoadOffersARetry) {
  // The load is walked through by hand: the user lookup is answered first, then the save that
  // follows it is made to fail.
  w.cloud.hold = true;
  w.h.Step(3);
  w.cloud.Release("CurrentUser");
  w.h.Step(3);
  ASSERT_TRUE(w.cloud.Fail("SaveObject", {7, "网络不可用"}));  // the new player's profile
  w.h.Step(3);
  ASSERT_TRUE(w.DM->PlayerLoadFailed);
  EXPECT_TRUE(ui->Loading->ActiveSelf());
  EXPECT_NE(ui->LoadingText->text.find("玩家数据加载失败"), std::string::npos);
  ASSERT_TRUE(ui->RetryLoad->Object().Active());

  // With hold off first, ReleaseAll answers whatever is still waiting and the retried load can run
  // to its end.
  w.cloud.hold = false;
  ASSERT_TRUE(w.h.Press(ui->RetryLoad->Object()));
  w.cloud.ReleaseAll();
  for (int i = 0; i < 30 && !w.DM->DataIni; ++i) w.h.Step();
  ASSERT_TRUE(w.DM->DataIni);
  w.h.Step();
  EXPECT_FALSE(ui->Loading->ActiveSelf());
}

TEST_F(MainMenu, ASlowLoadOffersTheWayBack) {
  w.cloud.hold = true;  // nothing answers
  w.h.StepSeconds(2);
  EXPECT_FALSE(ui->BackToLogin->Object().Active());
  EXPECT_EQ(ui->LoadingText->text, "玩家数据加载中……");
  // This adds to the two seconds already waited, so the total is past SlowLoadTime. Nothing has
  // failed yet, so only the way back is offered and no retry.
  w.h.StepSeconds(MainSceneUI::SlowLoadTime);
  EXPECT_TRUE(ui->BackToLogin->Object().Active());
  EXPECT_FALSE(ui->RetryLoad->Object().Active());
}

}  // namespace
