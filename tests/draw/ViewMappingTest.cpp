#include "draw/ViewMapping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace draw {
namespace {

struct Fit {
  int windowW, windowH;
  float scale, barX, barY;  // expected scale and bar widths (left/right, top/bottom)
};

TEST(ViewMapping, FitsTheLogicalScreenAndLetterboxes) {
  const Fit cases[] = {
      {1080, 1920, 1.0f, 0, 0},           // exact
      {540, 960, 0.5f, 0, 0},             // same shape, smaller
      {1920, 1080, 0.5625f, 656.25f, 0},  // landscape: bars left and right
      {1080, 2400, 1.0f, 0, 240},         // taller phone: bars top and bottom
      {700, 1920, 700.0f / 1080, 0, (1920 - 1920 * 700.0f / 1080) / 2},
  };
  for (const Fit& c : cases) {
    SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH));
    ViewMapping m(1080, 1920, c.windowW, c.windowH);
    EXPECT_FLOAT_EQ(m.Scale(), c.scale);
    PixelRect v = m.Viewport();
    EXPECT_NEAR(v.x, c.barX, 1e-3);
    EXPECT_NEAR(v.y, c.barY, 1e-3);
    EXPECT_NEAR(v.x * 2 + v.w, float(c.windowW), 1e-3);  // bars are equal on both sides
    EXPECT_NEAR(v.y * 2 + v.h, float(c.windowH), 1e-3);

    // Layout origin is the bottom-left corner of the viewport; y grows upward.
    eng::Vec2 bottomLeft = m.ToPixels({0, 0});
    EXPECT_NEAR(bottomLeft.x, v.x, 1e-3);
    EXPECT_NEAR(bottomLeft.y, v.y + v.h, 1e-3);
    eng::Vec2 topRight = m.ToPixels({1080, 1920});
    EXPECT_NEAR(topRight.x, v.x + v.w, 1e-3);
    EXPECT_NEAR(topRight.y, v.y, 1e-3);

    // Both ways agree everywhere, bars included.
    for (eng::Vec2 p :
         {eng::Vec2{0, 0}, eng::Vec2{540, 960}, eng::Vec2{17.5f, 1900}, eng::Vec2{-100, 2500}}) {
      eng::Vec2 back = m.ToLayout(m.ToPixels(p));
      EXPECT_NEAR(back.x, p.x, 1e-2);
      EXPECT_NEAR(back.y, p.y, 1e-2);
    }
  }
}

TEST(ViewMapping, RectanglesFlipAndBarsAreOutside) {
  ViewMapping m(1080, 1920, 1920, 1080);  // scale 0.5625, bars of 656.25 px left and right
  // An object near the top-left of the screen: centre (100, 1800), size 200 × 100.
  PixelRect r = m.RectToPixels({100, 1800}, {200, 100});
  EXPECT_NEAR(r.x, 656.25f + 0 * 0.5625f, 1e-3);
  EXPECT_NEAR(r.y, (1920 - 1850) * 0.5625f, 1e-3);
  EXPECT_NEAR(r.w, 200 * 0.5625f, 1e-3);
  EXPECT_NEAR(r.h, 100 * 0.5625f, 1e-3);

  EXPECT_FALSE(m.InsideViewport({600, 540}));  // left bar
  EXPECT_TRUE(m.InsideViewport({960, 540}));
  EXPECT_FALSE(m.InsideViewport({1300, 540}));  // right bar
  EXPECT_LT(m.ToLayout({600, 540}).x, 0);
}

TEST(ViewMapping, DegenerateWindowDoesNotDivideByZero) {
  ViewMapping m(1080, 1920, 0, 0);
  EXPECT_GT(m.Scale(), 0);
  eng::Vec2 p = m.ToLayout({0, 0});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
}  // namespace draw
