// Where the UI tree lands in pixels under what its ancestors pass down, as both front ends
// draw it.
#include "draw/Placement.h"

#include <gtest/gtest.h>

#include "support/Harness.h"

namespace draw {
namespace {

struct Rect {
  int x, y, w, h;
};

struct Tree {
  Harness h;
  eng::GameObject* canvas;
  ViewMapping view{1080, 1920, 540, 960};  // half size
  Tree() {
    canvas = &h.rt.CreateRoot("Canvas");
    canvas->SetAnchoredPosition({540, 960});
    canvas->SetSize({1080, 1920});
  }
  eng::GameObject& Add(eng::GameObject& parent, eng::Vec2 pos, eng::Vec2 size) {
    eng::GameObject& o = parent.AddChild("o");
    o.SetAnchoredPosition(pos);
    o.SetSize(size);
    return o;
  }
  // Walks from the root down to `o` as a renderer does; false when it does not show.
  bool Enter(const eng::GameObject& o, Layer& s, PixelRect& r, eng::Vec2 shake = {}) {
    if (o.Parent() && !Enter(*o.Parent(), s, r, shake)) return false;
    r = Place(view, o, s, shake);
    return EnterObject(view, o, s, r, shake);
  }
};

void ExpectRect(const PixelRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3);
  EXPECT_NEAR(r.y, y, 1e-3);
  EXPECT_NEAR(r.w, w, 1e-3);
  EXPECT_NEAR(r.h, h, 1e-3);
}

TEST(Placement, APressShrinksTheButtonAndWhatItHoldsAboutTheButtonsCentre) {
  Tree t;
  eng::GameObject& button = t.Add(*t.canvas, {0, 0}, {200, 100});  // centre (270, 480) px
  auto& b = button.Add<eng::Button>();
  eng::GameObject& label = t.Add(button, {50, 0}, {40, 20});  // right of the centre

  Layer s;
  PixelRect r;
  ASSERT_TRUE(t.Enter(label, s, r));
  ExpectRect(r, 285, 475, 20, 10);

  b.pressed = true;
  s = {};
  ASSERT_TRUE(t.Enter(label, s, r, {3, -2}));
  const float k = kPressedScale;
  // The label's centre moves towards the button's, which stays where it was (shake included).
  ExpectRect(r, 273 + 25 * k - 10 * k, 478 - 5 * k, 20 * k, 10 * k);
  EXPECT_FLOAT_EQ(s.dim, kPressedDim);
  ASSERT_TRUE(t.Enter(button, s = {}, r, {3, -2}));
  ExpectRect(r, 273 - 50 * k, 478 - 25 * k, 100 * k, 50 * k);
}

TEST(Placement, PresentationScalesAndFadesTheTreeAndADisabledButtonGreysItOpaque) {
  Tree t;
  eng::GameObject& panel = t.Add(*t.canvas, {0, 0}, {400, 400});
  auto& p = panel.Add<eng::Presentation>();
  eng::GameObject& button = t.Add(panel, {0, 0}, {200, 100});
  button.Add<eng::Button>().interactable = false;

  p.scale = 0.5f;
  p.alpha = 0.5f;
  Layer s;
  PixelRect r;
  ASSERT_TRUE(t.Enter(button, s, r));
  ExpectRect(r, 270 - 25, 480 - 12.5f, 50, 25);
  EXPECT_TRUE(s.grey);
  const Rgba8 c = Shade({1, 0, 0, 1}, s);
  EXPECT_EQ(c.a, 128);  // faded by the panel, not by the grey
  EXPECT_EQ(c.r, 90);   // red turned mostly grey, and darker
  EXPECT_EQ(c.g, 49);
  EXPECT_EQ(c.b, 49);

  p.alpha = 0;  // faded out: nothing of the tree shows
  EXPECT_FALSE(t.Enter(button, s = {}, r));
}

TEST(Placement, NineSliceEdgesAreWholeSharedPixelsAndBordersFitTheirSides) {
  // A 20 px picture with 16 px borders: each border is cut at half the picture; drawn into a
  // fractional rectangle narrower than both borders, each border takes half of it.
  const NineGrid g = NineSlice(20, 40, 16, 32, {10.2f, 20.6f, 30.2f, 200});
  EXPECT_FLOAT_EQ(g.sx[1], 10);
  EXPECT_FLOAT_EQ(g.sx[2], 10);
  EXPECT_FLOAT_EQ(g.sy[1], 16);
  EXPECT_FLOAT_EQ(g.sy[2], 24);
  const int ox[4] = {10, 25, 25, 40};
  const int oy[4] = {21, 53, 189, 221};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g.ox[i], ox[i]) << i;
    EXPECT_EQ(g.oy[i], oy[i]) << i;
  }
}

TEST(Placement, ClipRectanglesCoverAndOverlap) {
  const Rect r = RoundOut<Rect>({10.5f, -0.5f, 10, 1});
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, -1);
  EXPECT_EQ(r.w, 11);
  EXPECT_EQ(r.h, 2);
  const Rect both = Intersect(Rect{0, 0, 10, 10}, Rect{5, -5, 10, 10});
  EXPECT_EQ(both.x, 5);
  EXPECT_EQ(both.y, 0);
  EXPECT_EQ(both.w, 5);
  EXPECT_EQ(both.h, 5);
  const Rect none = Intersect(Rect{0, 0, 10, 10}, Rect{10, 0, 5, 5});  // touching edges only
  EXPECT_EQ(none.w, 0);
  EXPECT_EQ(none.h, 0);
}

}  // namespace
}  // namespace draw
