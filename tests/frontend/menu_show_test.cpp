// What the main menu shows beside the rules: the currency bar, experience as "exp / need", the
// red dots on the sign-in and talent buttons, which follow the records; and toasts, which stay
// near the top, clear of every button and title of every screen, of the run's HUD and of the
// player's piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Presentation.h"
#include "frontend/MainSceneUI.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "support/MenuWorld.h"

namespace {

const eng::DateTime kToday{2024, 5, 20, 12, 0, 0};

struct MenuShowTest : ::testing::Test {
  MenuWorld w{MenuWorld::Options{.mainScene = true}};
  menu::MenuShow* show = nullptr;
  void SetUp() override {
    ASSERT_NE(w.menu, nullptr);
    eng::SetClockSource(w.h.rt, [] { return kToday; });
    w.Ready();
    show = w.menu->Get<menu::MenuShow>();
    ASSERT_NE(show, nullptr);
  }
  void Settle() { w.h.StepSeconds(menu::MenuShow::RefreshTime + 0.05f); }
};

TEST_F(MenuShowTest, CurrenciesAndExperienceNeed) {
  w.PD().Money.Value = "12345";
  w.PD().AdExp.Value = "30";
  w.PD().Level = 7;
  w.PD().Exp.Value = "405";
  Settle();
  EXPECT_EQ(show->Souls->text, "1.23^E4");
  EXPECT_EQ(show->Starlight->text, "3.00^E1");
  EXPECT_EQ(show->ExpNeed->text, "405 / 810");
  w.PD().Exp.Value = "123456789";
  Settle();
  EXPECT_EQ(show->ExpNeed->text, "1.23^E8 / 810");
}

TEST_F(MenuShowTest, SignInDotFollowsTheDay) {
  Register& r = *w.DM->MyRegister;
  const struct {
    int taken;
    eng::DateTime day;
    bool dot;
  } cases[] = {
      {0, kToday, true},                   // nothing taken today
      {2, kToday, true},                   // the video tier is left
      {3, kToday, false},                  // all three taken
      {3, {2024, 5, 19, 23, 0, 0}, true},  // yesterday's count: a new day
  };
  for (const auto& c : cases) {
    r.HasRegistered = c.taken;
    r.RegisterTime = c.day;
    Settle();
    EXPECT_EQ(show->RegisterDot->ActiveSelf(), c.dot) << c.taken;
  }
  // With ads off only the free tier can be taken.
  eng::DateTime last = kToday;
  r.RegisterTime = last;
  r.HasRegistered = 1;
  EXPECT_TRUE(menu::MenuShow::SignInReady(r, kToday, false));
  EXPECT_FALSE(menu::MenuShow::SignInReady(r, kToday, true));
}

TEST_F(MenuShowTest, TalentDotWhenAnUpgradeIsAffordable) {
  PlayerData& pd = w.PD();
  pd.Money.Value = "14";  // every level-0 talent costs 15
  Settle();
  EXPECT_FALSE(show->TalentDot->ActiveSelf());
  pd.Money.Value = "15";
  Settle();
  EXPECT_TRUE(show->TalentDot->ActiveSelf());
  // Talents at the top level never count, whatever the souls.
  pd.Money.Value = "999999999999999999";
  for (int i = 1; i <= w.DM->TotalTalent; ++i) pd.T[i].Level = 20;
  Settle();
  EXPECT_FALSE(show->TalentDot->ActiveSelf());
  // Reading the price leaves the talents' own price record alone.
  pd.T[3].Level = 4;
  pd.T[3].Result.Value = "untouched";
  Settle();
  EXPECT_TRUE(show->TalentDot->ActiveSelf());
  EXPECT_EQ(pd.T[3].Result.Value, "untouched");
}

// The rectangle of an object in layout units: left, bottom, right, top.
struct Box {
  float l, b, r, t;
};
Box BoxOf(const eng::GameObject& o) {
  const eng::Vec3 c = o.WorldPosition();
  const eng::Vec2 s = o.Size();
  return {c.x - s.x / 2, c.y - s.y / 2, c.x + s.x / 2, c.y + s.y / 2};
}
bool Overlap(const Box& a, const Box& b) {
  return a.l < b.r && b.l < a.r && a.b < b.t && b.b < a.t;
}
void Buttons(const eng::GameObject& o, std::vector<const eng::GameObject*>& out) {
  if (!o.IsAlive() || !o.ActiveSelf()) return;
  if (o.Get<eng::Button>()) out.push_back(&o);
  for (const eng::GameObject* c : o.Children())
    if (c) Buttons(*c, out);
}

TEST_F(MenuShowTest, ToastsStayClearOfEveryButton) {
  const char* const screens[] = {"",
                                 "Prefabs/SetDifficultyShow",
                                 "Prefabs/TalentShow",
                                 "Prefabs/RobotShow",
                                 "Prefabs/CharacterShow",
                                 "Prefabs/RegisterShow",
                                 "Prefabs/Ranking",
                                 "Prefabs/Introduction",
                                 "Prefabs/GameStage",
                                 "Prefabs/GameEnd"};
  for (const char* path : screens) {
    eng::GameObject* screen = *path ? w.Open(path) : nullptr;
    w.h.Step();
    // Two toasts at once: the second stacks under the first.
    eng::ShowToast(w.h.rt, "暂无可用广告");
    eng::ShowToast(w.h.rt, "ecpm=381");
    std::vector<const eng::GameObject*> toasts, buttons;
    for (const eng::GameObject* c : w.h.rt.Overlay().Children())
      if (c && c->IsAlive() && c->Name() == "Toast") toasts.push_back(c);
    ASSERT_EQ(toasts.size(), 2u);
    Buttons(*w.canvas, buttons);
    ASSERT_FALSE(buttons.empty());
    // Nor the title of the screen on top (the menu's own when no screen is open).
    const eng::GameObject* title = MenuWorld::Find(screen ? screen : w.menu, "Title");
    ASSERT_NE(title, nullptr) << path;
    buttons.push_back(title);
    for (const eng::GameObject* t : toasts)
      for (const eng::GameObject* b : buttons)
        EXPECT_FALSE(Overlap(BoxOf(*t), BoxOf(*b))) << path << ": a toast covers " << b->Name();
    for (const eng::GameObject* t : toasts) w.h.rt.Destroy(*const_cast<eng::GameObject*>(t));
    if (screen) w.h.rt.Destroy(*screen);
    w.h.Step();
  }
}

TEST_F(MenuShowTest, ToastsStayClearOfTheHudAndAboveThePlayerPiece) {
  w.DM->NewGame();
  w.DM->Gaming = true;
  eng::GameObject* field = w.h.rt.Spawn(*w.h.rt.LoadTemplate("Prefabs/GameField"), w.canvas);
  ASSERT_NE(field, nullptr);
  w.h.Step();
  eng::ShowToast(w.h.rt, "保存失败");
  const eng::GameObject* player = MenuWorld::Find(w.canvas, "Player");
  const eng::GameObject* toast = MenuWorld::Find(&w.h.rt.Overlay(), "Toast");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(toast, nullptr);
  EXPECT_GT(BoxOf(*toast).b, BoxOf(*player).t + 600);  // far above, near the top of the screen
  EXPECT_GT(BoxOf(*toast).b, w.h.rt.ScreenHeight() * 0.7f);
  for (const char* hud : {"Score", "GoalBar", "Money"}) {
    const eng::GameObject* o = MenuWorld::Find(field, hud);
    ASSERT_NE(o, nullptr) << hud;
    EXPECT_FALSE(Overlap(BoxOf(*toast), BoxOf(*o))) << "the toast covers " << hud;
  }
}

}  // namespace
