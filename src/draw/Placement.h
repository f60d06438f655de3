#pragma once
// How both front ends place and shade the UI tree, apart from how they put pixels on screen:
// an object's rectangle in pixels under what its ancestors pass down (a press or a
// Presentation scales about a pivot, dims, fades or greys), the colour that comes of it, a
// picture kept in shape or cut in nine, and the rectangles a clip is made of.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "draw/ViewMapping.h"
#include "platform/ui.h"

namespace draw {

constexpr float kPressedScale = 0.94f;           // a pressed button shrinks about its centre
constexpr float kPressedDim = 0.8f;              // and darkens
constexpr uint8_t kBarsRgb[3] = {10, 10, 16};    // beside the logical screen
constexpr uint8_t kScreenRgb[3] = {24, 28, 44};  // the logical screen under the tree

// What an ancestor passes down to the objects under it.
struct Layer {
  float scale = 1;  // pixel x -> x * scale + offset (a pressed ancestor shrinks)
  eng::Vec2 offset;
  float dim = 1;
  float alpha = 1;  // a fading ancestor (Presentation)
  bool grey = false;
};

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The game's shake of this frame (layout units) on top of the device's (pixels), in pixels.
eng::Vec2 FrameShake(eng::Runtime& rt, const ViewMapping& view, eng::Vec2 device);

// The object's rectangle in pixels, moved by the whole picture's `shake`.
PixelRect Place(const ViewMapping& view, const eng::GameObject& o, const Layer& s, eng::Vec2 shake);
// Scales what follows by `k` about `pivot` (pixels, shake included).
void ScaleAbout(Layer& s, eng::Vec2 pivot, float k, eng::Vec2 shake);
// Applies the object's Presentation (scale about its centre, fade) and Button (disabled greys,
// pressed shrinks and darkens) to `s`, and places `r` again where they moved it. False when
// nothing of the object's tree shows (faded out).
bool EnterObject(const ViewMapping& view, const eng::GameObject& o, Layer& s, PixelRect& r,
                 eng::Vec2 shake);
// The colour drawn for `c` under `s`. Greyed stays as opaque as the enabled look: the picture
// below never shows through.
Rgba8 Shade(eng::Color c, const Layer& s);
// 0xRRGGBB of a colour.
inline uint32_t Rgb(Rgba8 c) {
  return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

// A picture of w x h kept in shape inside `r`, centred.
PixelRect FitInside(const PixelRect& r, int w, int h);

// The grid of a nine-sliced picture of tw x th with `border` picture pixels kept at each side,
// drawn into `r` with borders of `destBorder` pixels: piece (i, j) is cut from x sx[i]..sx[i+1],
// y sy[j]..sy[j+1] of the picture and drawn at ox[i]..ox[i+1], oy[j]..oy[j+1]. The drawn edges
// are whole pixels shared by neighbouring pieces, so at a fractional place or scale (a pressed
// button) the pieces still meet exactly, with no seam between them.
struct NineGrid {
  float sx[4], sy[4];
  int ox[4], oy[4];
};
NineGrid NineSlice(int tw, int th, float border, float destBorder, const PixelRect& r);

// Whole-pixel rectangles (any struct of int x, y, w, h): the smallest one that covers `r`, and
// the overlap of two (all zero when they do not overlap).
template <class R>
R RoundOut(const PixelRect& r) {
  int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
  int x1 = int(std::ceil(r.x + r.w)), y1 = int(std::ceil(r.y + r.h));
  return R{x0, y0, x1 - x0, y1 - y0};
}
template <class R>
R Intersect(const R& a, const R& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return R{0, 0, 0, 0};
  return R{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace draw
