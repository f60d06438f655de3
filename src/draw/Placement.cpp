/*
 * Turns layout rectangles and colours into what is drawn. A Layer carries the ancestors' effects:
 * EnterObject adds the object's own, Place applies the result to a rectangle and Shade to a
 * colour. Shake is added after the layer's scale and offset, so a pressed button does not shrink
 * it.
 */
#include "draw/Placement.h"

namespace draw {
namespace {

uint8_t ToByte(float v) {
  return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

eng::Vec2 FrameShake(eng::Runtime& rt, const ViewMapping& view, eng::Vec2 device) {
  const eng::Vec2 game = rt.Shared<eng::ViewShake>().At(rt.FrameCount());
  device.x += game.x * view.Scale();
  device.y -= game.y * view.Scale();  // layout y points up, pixel y down
  return device;
}

PixelRect Place(const ViewMapping& view, const eng::GameObject& o, const Layer& s,
                eng::Vec2 shake) {
  eng::Vec3 c = o.WorldPosition();
  PixelRect r = view.RectToPixels({c.x, c.y}, o.Size());
  return {r.x * s.scale + s.offset.x + shake.x, r.y * s.scale + s.offset.y + shake.y, r.w * s.scale,
          r.h * s.scale};
}

// Keeps the pivot where it is: with scale 1, no offset or shake, pivot 100 and k 0.94 the offset
// becomes 6, so 100 stays 100 and 50 moves to 53. Shake is taken off the pivot because Place adds
// it again.
void ScaleAbout(Layer& s, eng::Vec2 pivot, float k, eng::Vec2 shake) {
  s.scale *= k;
  s.offset = {s.offset.x * k + (pivot.x - shake.x) * (1 - k),
              s.offset.y * k + (pivot.y - shake.y) * (1 - k)};
}

bool EnterObject(const ViewMapping& view, const eng::GameObject& o, Layer& s, PixelRect& r,
                 eng::Vec2 shake) {
  // A presented object shrinks or grows about its centre and fades with what it holds.
  if (const auto* pr = o.Get<eng::Presentation>()) {
    if (pr->scale != 1) {
      ScaleAbout(s, {r.x + r.w / 2, r.y + r.h / 2}, pr->scale, shake);
      // Placed again at once, because a pressed button below takes its pivot from `r`.
      r = Place(view, o, s, shake);
    }
    s.alpha *= std::clamp(pr->alpha, 0.0f, 1.0f);
    if (s.alpha <= 0) return false;
  }
  // Buttons: disabled greys the button and what it holds; pressed shrinks it about its centre.
  if (const auto* b = o.Get<eng::Button>()) {
    // Disabled is tested first, so a disabled button never gets the pressed look.
    if (!b->interactable) {
      s.grey = true;
    } else if (b->pressed) {
      ScaleAbout(s, {r.x + r.w / 2, r.y + r.h / 2}, kPressedScale, shake);
      s.dim *= kPressedDim;
      r = Place(view, o, s, shake);
    }
  }
  return true;
}

Rgba8 Shade(eng::Color c, const Layer& s) {
  float r = c.r * s.dim, g = c.g * s.dim, b = c.b * s.dim, a = c.a * s.alpha;
  if (s.grey) {
    // Mixes 20% of the colour with 80% of its brightness, then darkens by 0.8: pure red
    // (brightness 0.3) comes out as 0.352, 0.192, 0.192.
    float l = 0.3f * r + 0.59f * g + 0.11f * b;
    r = (r * 0.2f + l * 0.8f) * 0.8f;
    g = (g * 0.2f + l * 0.8f) * 0.8f;
    b = (b * 0.2f + l * 0.8f) * 0.8f;
  }
  return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

PixelRect FitInside(const PixelRect& r, int w, int h) {
  // The tighter side decides: 200 x 100 in a 100 x 100 box gives 0.5, so 100 x 50 with 25 free
  // above and below.
  float k = std::min(r.w / float(w), r.h / float(h));
  return {r.x + (r.w - w * k) / 2, r.y + (r.h - h * k) / 2, w * k, h * k};
}

NineGrid NineSlice(int tw, int th, float border, float destBorder, const PixelRect& r) {
  // At most half the picture, so opposite cuts cannot cross. The drawn border shrinks in
  // proportion: width 20, border 16 and destBorder 32 give bx 10 and dx 20, or less when `r` is
  // narrower than 40.
  float bx = std::min(border, tw / 2.0f), by = std::min(border, th / 2.0f);
  float dx = std::min(destBorder * bx / border, r.w / 2),
        dy = std::min(destBorder * by / border, r.h / 2);
  auto px = [](float v) { return int(std::lround(v)); };
  return NineGrid{{0, bx, tw - bx, float(tw)},
                  {0, by, th - by, float(th)},
                  {px(r.x), px(r.x + dx), px(r.x + r.w - dx), px(r.x + r.w)},
                  {px(r.y), px(r.y + dy), px(r.y + r.h - dy), px(r.y + r.h)}};
}

}  // namespace draw
