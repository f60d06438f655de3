// Pointer input: button hit-testing, clicks and scroll drags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui.h"
#include "support/Harness.h"

using namespace eng;

namespace {

struct Screen {
  Harness h;
  std::vector<std::string> clicks;
  GameObject* canvas;
  Screen() {
    canvas = &h.rt.CreateRoot("Canvas");
    canvas->SetAnchoredPosition({540, 960});
    canvas->SetSize({1080, 1920});
  }
  Button& MakeButton(GameObject& parent, const std::string& name, Vec2 pos,
                     Vec2 size = {200, 100}) {
    GameObject& o = parent.AddChild(name);
    o.SetAnchoredPosition(pos);
    o.SetSize(size);
    o.Add<Image>();
    auto& b = o.Add<Button>();
    b.onClick = [this, name] { clicks.push_back(name); };
    return b;
  }
};

}  // namespace

TEST(Input, TopmostDecidesAndDisabledInactiveOrDeadGetNoClick) {
  Screen s;
  Button& under = s.MakeButton(*s.canvas, "Under", {0, 0});
  Button& over = s.MakeButton(*s.canvas, "Over", {50, 0});  // later sibling: drawn on top
  EXPECT_TRUE(s.h.Press(over.Object()));
  EXPECT_FALSE(s.h.Press(under.Object()));  // its centre lies under "Over" too
  EXPECT_EQ(s.clicks, (std::vector<std::string>{"Over", "Over"}));
  s.clicks.clear();

  // A disabled button on top still blocks what lies below it.
  over.interactable = false;
  EXPECT_FALSE(s.h.Press(over.Object()));
  EXPECT_TRUE(s.clicks.empty());
  // An inactive or dead one does not: the click reaches the button below.
  over.interactable = true;
  over.Object().SetActive(false);
  s.h.rt.SetPointer(true, {590, 960});
  s.h.Step();
  s.h.rt.SetPointer(false, {590, 960});
  s.h.Step();
  EXPECT_EQ(s.clicks, (std::vector<std::string>{"Under"}));
  EXPECT_FALSE(s.h.Press(over.Object()));
  s.clicks.clear();
  s.h.rt.Destroy(under.Object());
  EXPECT_FALSE(s.h.Press(under.Object()));
  EXPECT_TRUE(s.clicks.empty());

  // An image that is not a raycast target lets the click through; a plain one blocks it.
  Button& b = s.MakeButton(*s.canvas, "B", {0, 500});
  GameObject& cover = s.canvas->AddChild("Cover");
  cover.SetAnchoredPosition({0, 500});
  auto& img = cover.Add<Image>();
  EXPECT_FALSE(s.h.Press(b.Object()));
  img.raycastTarget = false;
  EXPECT_TRUE(s.h.Press(b.Object()));
}

TEST(Input, OverlayIsOnTopAndClickNeedsReleaseOverTheSameButton) {
  Screen s;
  Button& scene = s.MakeButton(*s.canvas, "Scene", {0, 0});
  Button& panel = s.MakeButton(s.h.rt.Overlay(), "Panel", {0, 0});
  EXPECT_TRUE(s.h.Press(scene.Object()) == false);
  EXPECT_EQ(s.clicks, (std::vector<std::string>{"Panel"}));
  s.clicks.clear();

  // Pressed while held; released elsewhere: no click.
  s.h.Hold({540, 960});
  s.h.Step();
  EXPECT_TRUE(panel.pressed);
  EXPECT_TRUE(s.h.rt.PointerHeld());
  s.h.Hold({540, 1500});
  s.h.Step();
  EXPECT_FALSE(panel.pressed);
  s.h.Release();
  s.h.Step();
  EXPECT_TRUE(s.clicks.empty());
  EXPECT_EQ(s.h.rt.LastClicked(), nullptr);
  // Pointer held across frames delivers no second press.
  s.h.Hold({540, 960});
  s.h.Step(5);
  s.h.Release();
  s.h.Step();
  EXPECT_EQ(s.clicks, (std::vector<std::string>{"Panel"}));
  EXPECT_EQ(s.h.rt.LastClicked(), &panel.Object());
  s.h.Step();
  EXPECT_EQ(s.h.rt.LastClicked(), nullptr);  // only on the frame of the click
}

TEST(Input, DragInsideAScrollViewScrollsAndCancelsTheClick) {
  Screen s;
  GameObject& view = s.canvas->AddChild("View");
  view.SetSize({400, 400});
  view.Add<Image>();
  GameObject& content = view.AddChild("Content");
  content.SetSize({400, 1000});
  GameObject* items[3];
  for (int i = 0; i < 3; ++i)
    items[i] =
        &s.MakeButton(content, "Item" + std::to_string(i), {0, 150.0f - 300.0f * i}).Object();
  auto& sv = view.Add<ScrollView>();  // outside a batch: OnCreate at once
  sv.content = &content;
  sv.OnCreate();
  EXPECT_FLOAT_EQ(sv.MaxOffset().y, 600);

  // A small wobble is still a click.
  s.h.Hold({540, 1110});
  s.h.Step();
  s.h.Hold({545, 1118});
  s.h.Step();
  s.h.Release();
  s.h.Step();
  EXPECT_EQ(s.clicks, (std::vector<std::string>{"Item0"}));
  s.clicks.clear();

  // A drag up by 250 scrolls the content up by as much and clicks nothing.
  s.h.Hold({540, 1110});
  s.h.Step();
  for (float y = 1160; y <= 1360; y += 50) {
    s.h.Hold({540, y});
    s.h.Step();
  }
  s.h.Release();
  s.h.Step();
  EXPECT_TRUE(s.clicks.empty());
  EXPECT_FALSE(items[0]->Get<Button>()->pressed);
  EXPECT_FLOAT_EQ(sv.offset.y, 250);
  EXPECT_FLOAT_EQ(content.AnchoredPosition().y, 250);
  // Item0 now lies above the view: clipped, so a press at its centre reaches nothing in it.
  EXPECT_FALSE(s.h.Press(*items[0]));
  // Scrolling is clamped to the content's extent.
  sv.ScrollBy({0, 10000});
  EXPECT_FLOAT_EQ(sv.offset.y, 600);
  sv.ScrollBy({0, -10000});
  EXPECT_FLOAT_EQ(sv.offset.y, 0);
  sv.ScrollBy({300, 0});  // not horizontal
  EXPECT_FLOAT_EQ(sv.offset.x, 0);
}

TEST(Input, TheWheelScrollsTheScrollViewOfTheTopmostObjectUnderThePointer) {
  // A list on the left (up and down) with a button in view and one scrolled out above it, a
  // panel over the list's lower part, and a list on the right that scrolls only sideways.
  struct Case {
    const char* where;
    Vec2 at;
    std::vector<float> turns;  // layout units each, positive away from the user
    float left, right;         // offset.y of the left list, offset.x of the right one
  } cases[] = {
      {"left list", {240, 1000}, {-80}, 80, 0},
      {"a button in the left list", {240, 1100}, {-80}, 80, 0},
      {"turns before a step add up", {240, 1000}, {-80, -40}, 120, 0},
      {"away from the user at the top", {240, 1000}, {80}, 0, 0},
      {"the panel over the left list", {240, 800}, {-80}, 0, 0},
      {"a button clipped out of the left list", {240, 1460}, {-80}, 0, 0},
      {"right list, sideways", {840, 960}, {-80}, 0, -80},
      {"nothing there", {540, 1700}, {-80}, 0, 0},
  };
  for (const Case& c : cases) {
    Screen s;
    auto list = [&](const std::string& name, Vec2 pos, Vec2 extent) -> ScrollView& {
      GameObject& view = s.canvas->AddChild(name);
      view.SetAnchoredPosition(pos);
      view.SetSize({400, 400});
      GameObject& content = view.AddChild("Content");
      content.SetSize(extent);
      auto& sv = view.Add<ScrollView>();
      sv.content = &content;
      sv.horizontal = extent.x > 400;
      sv.vertical = extent.y > 400;
      sv.OnCreate();
      return sv;
    };
    ScrollView& left = list("Left", {-300, 0}, {400, 1400});
    s.MakeButton(*left.content, "InView", {0, 140});
    s.MakeButton(*left.content, "Clipped", {0, 500});
    ScrollView& right = list("Right", {300, 0}, {1400, 400});
    GameObject& panel = s.canvas->AddChild("Panel");
    panel.SetAnchoredPosition({-300, -130});
    panel.SetSize({400, 140});
    panel.Add<Image>();
    for (float t : c.turns) s.h.rt.ScrollWheel(c.at, t);
    s.h.Step();
    EXPECT_FLOAT_EQ(left.offset.y, c.left) << c.where;
    EXPECT_FLOAT_EQ(right.offset.x, c.right) << c.where;
    EXPECT_FLOAT_EQ(left.content->AnchoredPosition().y, c.left) << c.where;
    s.h.Step();
    EXPECT_FLOAT_EQ(left.offset.y, c.left) << c.where << ": a turn scrolls once";
  }
}

TEST(Input, ToastShowsOnTheOverlayForItsRealTime) {
  Harness h;
  h.rt.SetTimeScale(0);  // toasts ignore the time scale
  ShowToast(h.rt, "广告加载失败", 1.0f);
  h.Step();
  EXPECT_TRUE(h.HasText("广告加载失败"));
  GameObject* t = h.FindText("广告加载失败");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Parent()->Parent(), &h.rt.Overlay());
  h.StepSeconds(1.1f);
  EXPECT_FALSE(h.HasText("广告加载失败"));
}
