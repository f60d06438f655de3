#include "desktop/WindowPointer.h"

#include <gtest/gtest.h>

#include "desktop/ScriptedPointer.h"
#include "desktop/SdlDevice.h"
#include "platform/ui.h"

namespace desk {
namespace {

// A scene with two overlapping buttons (the later one on top) and a disabled one, in a wide
// window so the logical screen is letter-boxed.
class ButtonHit : public ::testing::Test {
 protected:
  void SetUp() override {
    rt.Logger().SetEcho(false);
    rt.RegisterScene("T", [this](eng::Runtime& r) {
      eng::GameObject& canvas = r.CreateRoot("Canvas");
      canvas.SetAnchoredPosition({540, 960});
      canvas.SetSize({1080, 1920});
      under = &AddButton(canvas, "Under", {0, 0}, {400, 200});
      over = &AddButton(canvas, "Over", {150, 0}, {200, 200});
      disabled = &AddButton(canvas, "Disabled", {0, -600}, {300, 120});
      disabled->Get<eng::Button>()->interactable = false;
      corner = &AddButton(canvas, "Corner", {-490, 910}, {100, 100});  // top-left corner
    });
    rt.LoadSceneNow("T");
  }
  eng::GameObject& AddButton(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                             eng::Vec2 size) {
    eng::GameObject& b = parent.AddChild(name);
    b.SetAnchoredPosition(pos);
    b.SetSize(size);
    b.Add<eng::Image>();
    b.Add<eng::Button>().onClick = [this, name] { clicks.push_back(name); };
    return b;
  }
  // Clicks at a window pixel: press in one frame, release in the next.
  void ClickAt(eng::Vec2 px) {
    pointer.Press(px);
    pointer.Apply(rt, view);
    rt.Step(1 / 60.0f);
    pointer.Release();
    pointer.Apply(rt, view);
    rt.Step(1 / 60.0f);
  }
  eng::Runtime rt;
  ViewMapping view{1080, 1920, 1600, 1000};
  WindowPointer pointer;
  eng::GameObject *under = nullptr, *over = nullptr, *disabled = nullptr, *corner = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(ButtonHit, ClicksReachTheTopmostButtonUnderTheWindowPixel) {
  struct Case {
    eng::Vec2 layout;
    const char* expected;  // nullptr: no click
  };
  const Case cases[] = {
      {{540 - 150, 960}, "Under"},      // only the lower button there
      {{540 + 150, 960}, "Over"},       // both: the later sibling is on top
      {{540, 960 - 600}, nullptr},      // disabled
      {{50 + 5, 1870 + 45}, "Corner"},  // inside the corner button, near the screen's edge
      {{540, 1500}, nullptr},           // nothing there
  };
  for (const Case& c : cases) {
    clicks.clear();
    ClickAt(view.ToPixels(c.layout));
    if (c.expected) {
      ASSERT_EQ(clicks.size(), 1u) << c.expected;
      EXPECT_EQ(clicks[0], c.expected);
    } else {
      EXPECT_TRUE(clicks.empty()) << clicks.size();
    }
  }
}

TEST_F(ButtonHit, TheBarsBesideTheScreenHitNothing) {
  // Left of the viewport, level with the corner button: in layout units x < 0.
  PixelRect v = view.Viewport();
  eng::Vec2 cornerPx = view.ToPixels({50, 1870});
  ClickAt({v.x - 5, cornerPx.y});
  EXPECT_TRUE(clicks.empty());
  ClickAt({v.x + 5, cornerPx.y});
  EXPECT_EQ(clicks, std::vector<std::string>{"Corner"});
}

TEST_F(ButtonHit, ATapShorterThanAFrameStillClicks) {
  // Press and release arrive between two frames: the runtime still sees the press.
  pointer.Press(view.ToPixels({540 - 150, 960}));
  pointer.Release();
  pointer.Apply(rt, view);
  rt.Step(1 / 60.0f);
  EXPECT_TRUE(rt.PointerHeld());
  pointer.Apply(rt, view);
  rt.Step(1 / 60.0f);
  EXPECT_FALSE(rt.PointerHeld());
  EXPECT_EQ(clicks, std::vector<std::string>{"Under"});
}

TEST_F(ButtonHit, ADragFollowsThePointerInLayoutUnits) {
  pointer.Press(view.ToPixels({100, 100}));
  pointer.Apply(rt, view);
  rt.Step(1 / 60.0f);
  pointer.Move(view.ToPixels({900, 300}));
  pointer.Apply(rt, view);
  rt.Step(1 / 60.0f);
  EXPECT_TRUE(rt.PointerHeld());
  EXPECT_NEAR(rt.PointerPosition().x, 900, 0.5);
  EXPECT_NEAR(rt.PointerPosition().y, 300, 0.5);
}

TEST_F(ButtonHit, TheWheelScrollsTheListUnderTheWindowPixelThroughTheRuntime) {
  eng::GameObject& box = rt.Find("Canvas")->AddChild("List");
  box.SetAnchoredPosition({0, 500});
  box.SetSize({600, 400});
  eng::GameObject& content = box.AddChild("Content");
  content.SetSize({600, 1000});
  auto& list = box.Add<eng::ScrollView>();
  list.content = &content;
  list.OnCreate();
  // A notch and a half toward the user over the list (the wheel of a touchpad comes in parts).
  pointer.Move(view.ToPixels({540, 1460}));
  pointer.ApplyWheel(rt, view, -1.5f);
  rt.Step(1 / 60.0f);
  EXPECT_FLOAT_EQ(list.offset.y, 1.5f * WindowPointer::kWheelStep);
  // Over a button outside the list, the same turn scrolls nothing.
  pointer.Move(view.ToPixels({540 - 150, 960}));
  pointer.ApplyWheel(rt, view, -1.5f);
  rt.Step(1 / 60.0f);
  EXPECT_FLOAT_EQ(list.offset.y, 1.5f * WindowPointer::kWheelStep);
}

TEST_F(ButtonHit, TheScriptClicksThroughTheRealInputAndRetriesWhenCovered) {
  // A cover over the "Under" button swallows the first attempts, as a loading cover does.
  eng::GameObject& cover = rt.Find("Canvas")->AddChild("Cover");
  cover.SetSize({1080, 1920});
  cover.Add<eng::Image>();
  ScriptedPointer script(1080, 1920, {"Under", "Missing"});
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      PointerSample p = script.Next(rt, 1 / 60.0f);
      rt.SetPointer(p.held, p.position);
      rt.Step(1 / 60.0f);
    }
  };
  frames(3 * ScriptedPointer::kWaitFrames);
  EXPECT_TRUE(clicks.empty());
  rt.Destroy(cover);
  frames(3 * ScriptedPointer::kWaitFrames);
  EXPECT_EQ(clicks, std::vector<std::string>{"Under"});  // once, not again
  EXPECT_FALSE(script.ClicksDone());                     // "Missing" never appears

  ScriptedPointer sweep(1080, 1920);
  PointerSample first = sweep.Next(rt, 0.6f), second = sweep.Next(rt, 0.6f);
  EXPECT_FALSE(first.held);  // lets the scene settle first
  EXPECT_TRUE(second.held);
  EXPECT_LT(second.position.y, 960);  // in the lower half, where the player's piece is
}

TEST_F(ButtonHit, TheScriptTellsSameNamedButtonsApartByPath) {
  // Two rows with a "Plus" each, as on the difficulty screen; a lone name finds the first.
  eng::GameObject& canvas = *rt.Find("Canvas");
  for (const char* row : {"Spawn", "Growth"}) {
    eng::GameObject& r = canvas.AddChild(row);
    r.SetAnchoredPosition({0, row[0] == 'S' ? 300.0f : 500.0f});
    r.SetSize({600, 150});
    AddButton(r, "Plus", {200, 0}, {100, 100}).Get<eng::Button>()->onClick = [this, row] {
      clicks.push_back(std::string(row) + "/Plus");
    };
  }
  EXPECT_EQ(FindByPath(rt, "Canvas/Growth/Plus")->Parent()->Name(), "Growth");
  EXPECT_EQ(FindByPath(rt, "Canvas/Plus#2")->Parent()->Name(), "Growth");
  EXPECT_EQ(FindByPath(rt, "Plus")->Parent()->Name(), "Spawn");
  EXPECT_EQ(FindByPath(rt, "Canvas/Spawn/Under"), nullptr);  // not under that row
  EXPECT_EQ(FindByPath(rt, "Canvas/Plus#3"), nullptr);
  canvas.FindChild("Spawn")->SetActive(false);  // a hidden row is passed over
  EXPECT_EQ(FindByPath(rt, "Canvas/Plus")->Parent()->Name(), "Growth");
  canvas.FindChild("Spawn")->SetActive(true);

  ScriptedPointer script(1080, 1920, {"Canvas/Growth/Plus", "Canvas/Spawn/Plus"});
  for (int i = 0; i < 6 * ScriptedPointer::kWaitFrames && !script.ClicksDone(); ++i) {
    PointerSample p = script.Next(rt, 1 / 60.0f);
    rt.SetPointer(p.held, p.position);
    rt.Step(1 / 60.0f);
  }
  EXPECT_TRUE(script.ClicksDone());
  EXPECT_EQ(clicks, (std::vector<std::string>{"Growth/Plus", "Spawn/Plus"}));
}

TEST(SdlDevice, OpensOnlyWebAddresses) {
  const std::pair<const char*, bool> cases[] = {
      {"https://soulblast.local/privacy.html", true},
      {"http://example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://a.b/x y", false},       // space
      {"https://a.b/\n--help", false},  // control character
      {"--version", false},
      {"", false},
  };
  for (auto [url, ok] : cases) EXPECT_EQ(SdlDevice::IsWebAddress(url), ok) << url;
}

TEST(SdlDevice, AVibrationShakesBrieflyThenStops) {
  float peak = 0;
  for (float t = 0; t < SdlDevice::kShakeSeconds; t += 0.005f) {
    eng::Vec2 s = SdlDevice::ShakeAt(t);
    peak = std::max(peak, std::abs(s.x) + std::abs(s.y));
  }
  EXPECT_GT(peak, 4.0f);
  for (float t : {SdlDevice::kShakeSeconds, 0.3f, 5.0f, -1.0f}) {
    eng::Vec2 s = SdlDevice::ShakeAt(t);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
  }
}

}  // namespace
}  // namespace desk
