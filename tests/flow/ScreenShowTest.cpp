// How the stage reward and end screens present themselves: the end screen's totals count up to
// exactly the booked texts (which never change meanwhile), the new-best banner, and the stage
// screen's title after a goal or a revive.
#include <gtest/gtest.h>

#include <vector>

#include "content/Presentation.h"
#include "flow/FlowWorld.h"

namespace {

struct ScreenShow : ::testing::Test {
  FlowWorld w;
};

TEST_F(ScreenShow, EndTotalsCountUpToTheBookedTexts) {
  w.NewRun();
  w.GS().Score.Value = "1234567890123";
  w.GS().Money.Value = "98765";
  GameEnd* end = w.OpenEnd();
  ASSERT_NE(end, nullptr);
  auto* show = end->Object().Get<menu::EndScreenShow>();
  ASSERT_NE(show, nullptr);
  ASSERT_EQ(show->Counts.size(), 3u);
  const std::string score = end->Score->text, exp = end->Exp->text, money = end->Money->text;
  EXPECT_EQ(score, "1.23^E12");
  EXPECT_EQ(money, "9.87^E4");

  // Part way: the counting labels show less; the screen's own texts keep the booked values.
  w.h.StepSeconds(0.2f);
  EXPECT_NE(show->Counts[0].Shown->text, score);
  EXPECT_NE(show->Counts[2].Shown->text, money);
  EXPECT_EQ(end->Score->text, score);
  EXPECT_EQ(end->Exp->text, exp);
  EXPECT_EQ(end->Money->text, money);
  EXPECT_TRUE(show->Counts[0].Shown->Object().Active());

  // At the end: exactly the booked texts, and the counting labels give way to them.
  w.h.StepSeconds(menu::EndScreenShow::Duration);
  EXPECT_TRUE(show->Done);
  for (const menu::CountedText& c : show->Counts) {
    EXPECT_EQ(c.Shown->text, c.Booked->text);
    EXPECT_FALSE(c.Shown->Object().ActiveSelf());
    EXPECT_EQ(c.Booked->Object().Get<eng::Presentation>()->alpha, 1.0f);
  }
  EXPECT_EQ(end->Score->text, score);
}

TEST_F(ScreenShow, CountingNeverDelaysClose) {
  w.NewRun();
  w.GS().Score.Value = "777777";
  GameEnd* end = w.OpenEnd();
  end->DoClose();  // in the middle of the count
  EXPECT_EQ(w.PD().HighestScore.Value, "777777");
  EXPECT_FALSE(w.DM->Gaming);
  w.h.Step();
  EXPECT_EQ(w.Live<GameEnd>(), nullptr);
}

TEST_F(ScreenShow, ClosingAPoppedScreenOffersItsLastPictureOnce) {
  std::vector<const eng::GameObject*> offered;
  w.h.rt.Shared<eng::ClosingPictures>().take = [&](const eng::GameObject& o) {
    EXPECT_TRUE(o.IsAlive());  // the front end still sees the whole tree
    offered.push_back(&o);
  };
  w.NewRun();
  GameEnd* end = w.OpenEnd();
  ASSERT_NE(end, nullptr);
  w.h.StepSeconds(0.3f);  // the count destroys nothing of its own
  EXPECT_TRUE(offered.empty());
  eng::GameObject* screen = &end->Object();
  end->DoClose();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], screen);
  w.h.Step();
  EXPECT_EQ(w.Live<GameEnd>(), nullptr);
  EXPECT_EQ(offered.size(), 1u);
}

TEST_F(ScreenShow, CountedTextAtFractions) {
  menu::CountedText big;
  big.Target.Value = "2000";
  big.BigForm = true;
  big.Final = "2.00^E3";
  EXPECT_EQ(menu::EndScreenShow::TextAt(big, 0), "0.00^E0");
  EXPECT_EQ(menu::EndScreenShow::TextAt(big, 0.5f), "1.00^E3");
  EXPECT_EQ(menu::EndScreenShow::TextAt(big, 1), "2.00^E3");
  menu::CountedText whole;
  whole.Target.Value = "240";
  whole.BigForm = false;
  whole.Final = "240";
  EXPECT_EQ(menu::EndScreenShow::TextAt(whole, 0.25f), "60");
  EXPECT_EQ(menu::EndScreenShow::TextAt(whole, 1), "240");
}

TEST_F(ScreenShow, NewBestBannerOnlyWhenTheRunBeatsTheBest) {
  struct Case {
    const char* best;
    const char* score;
    bool banner;
  };
  for (const Case c :
       {Case{"100", "101", true}, Case{"100", "100", false}, Case{"5000", "99", false}}) {
    w.PD().HighestScore.Value = c.best;
    w.NewRun();
    w.GS().Score.Value = c.score;
    GameEnd* end = w.OpenEnd();
    ASSERT_NE(end, nullptr);
    eng::GameObject* banner = end->Object().Get<menu::EndScreenShow>()->NewBest;
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->ActiveSelf(), c.banner) << c.best << " vs " << c.score;
    w.h.rt.Destroy(end->Object());
    w.h.Step();
  }
}

TEST_F(ScreenShow, StageTitleSaysGoalOrRevive) {
  w.NewRun();
  GameStage* stage = w.OpenStage();
  ASSERT_NE(stage, nullptr);
  auto* show = stage->Object().Get<menu::StageScreenShow>();
  ASSERT_NE(show, nullptr);
  EXPECT_FALSE(show->AfterRevive);
  EXPECT_EQ(show->Title->text, "达成目标！");
  stage->Exit();  // to the end screen
  w.h.Step();
  GameEnd* end = w.Live<GameEnd>();
  ASSERT_NE(end, nullptr);
  end->DoRevive();  // the free revive opens a stage screen
  w.h.Step();
  GameStage* again = w.Live<GameStage>();
  ASSERT_NE(again, nullptr);
  auto* show2 = again->Object().Get<menu::StageScreenShow>();
  EXPECT_TRUE(show2->AfterRevive);
  EXPECT_EQ(show2->Title->text, "复活成功！");
}

TEST_F(ScreenShow, ChosenCellCarriesItsBadge) {
  w.NewRun();
  GameStage* stage = w.OpenStage();
  auto* show = stage->Object().Get<menu::StageScreenShow>();
  for (eng::GameObject* badge : show->Chosen) EXPECT_FALSE(badge->ActiveSelf());
  w.Cell(2)->ChooseThis();
  w.h.Step();
  EXPECT_FALSE(show->Chosen[0]->ActiveSelf());
  EXPECT_TRUE(show->Chosen[1]->ActiveSelf());
  w.Cell(3)->ChooseThis();
  w.h.Step();
  EXPECT_FALSE(show->Chosen[1]->ActiveSelf());
  EXPECT_TRUE(show->Chosen[2]->ActiveSelf());
}

}  // namespace
