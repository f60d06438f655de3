/*
 * Paints the game's object tree through the page's sb_ calls, parents before children and the
 * overlay last, so that later objects cover earlier ones. Draw sets up the frame and its base
 * State; DrawTree hands a copy of that State down the tree, narrowing the clip on the way, and
 * calls DrawImage and DrawText for each object. `view_` and `shake_` hold for one frame and must
 * be set before the walk starts.
 */
#include "web/CanvasRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "draw/TextKey.h"
#include "web/PageCalls.h"

namespace web {

using draw::PixelRect;

void CanvasRenderer::Draw(eng::Runtime& rt, const draw::ViewMapping& view, eng::Vec2 shake) {
  view_ = view;
  shake = draw::FrameShake(rt, view, shake);
  shake_ = shake;
  sb_frame_begin(draw::kBarsRgb[0], draw::kBarsRgb[1], draw::kBarsRgb[2]);
  // Forgets the last frame's clip, so the first SetClip is sent to the page and not skipped as
  // unchanged.
  current_ = Clip{-1, -1, -1, -1};

  PixelRect screen = view.Viewport();
  screen.x += shake.x;
  screen.y += shake.y;
  State base;
  base.clip = draw::Intersect(draw::RoundOut<Clip>(screen),
                              Clip{0, 0, view.WindowWidth(), view.WindowHeight()});
  SetClip(base.clip);
  sb_fill_rect(float(base.clip.x), float(base.clip.y), float(base.clip.w), float(base.clip.h), 0,
               draw::kScreenRgb[0], draw::kScreenRgb[1], draw::kScreenRgb[2], 255);

  for (eng::GameObject* root : rt.Roots())
    if (root) DrawTree(*root, base);
  DrawTree(rt.Overlay(), base);
  texts_.EndFrame();
}

void CanvasRenderer::SetClip(const Clip& c) {
  // Many objects share one clip, so the page is called only when it changes.
  if (c == current_) return;
  current_ = c;
  sb_set_clip(c.x, c.y, c.w, c.h);
}

// `s` is a copy: what an object changes in it reaches its children but not its siblings. An
// inactive object hides its whole subtree.
void CanvasRenderer::DrawTree(const eng::GameObject& o, State s) {
  if (!o.IsAlive() || !o.ActiveSelf()) return;
  PixelRect r = draw::Place(view_, o, s, shake_);
  if (!draw::EnterObject(view_, o, s, r, shake_)) return;

  SetClip(s.clip);
  if (const auto* img = o.Get<eng::Image>()) DrawImage(*img, r, s);
  if (const auto* t = o.Get<eng::Text>()) DrawText(*t, r, s);

  // Narrowed only after the object's own image and text are drawn, so just the children are cut to
  // its rectangle. An empty clip ends the branch, as nothing in it could show.
  if (o.Get<eng::ScrollView>()) {
    s.clip = draw::Intersect(s.clip, draw::RoundOut<Clip>(r));
    if (s.clip.w <= 0 || s.clip.h <= 0) return;
  }
  for (const eng::GameObject* child : o.Children())
    if (child) DrawTree(*child, s);
}

const CanvasRenderer::Picture& CanvasRenderer::PictureOf(const eng::Sprite& s) {
  auto it = pictures_.find(s.file);
  if (it != pictures_.end()) return it->second;
  Picture p;
  int wh[2] = {0, 0};
  p.id = sb_sprite(s.file.c_str(), wh);
  p.w = wh[0];
  p.h = wh[1];
  if (p.id < 0) log_.Warn("web: no picture " + s.file + " (drawn as a plain rectangle)");
  // A failed load is stored too, so a missing file is asked for and logged once, not every frame.
  return pictures_.emplace(s.file, p).first->second;
}

void CanvasRenderer::DrawImage(const eng::Image& img, const PixelRect& r, const State& s) {
  const draw::Rgba8 c = draw::Shade(img.color, s);
  if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
  const Picture* pic = img.sprite && !img.sprite->file.empty() ? &PictureOf(*img.sprite) : nullptr;
  if (!pic || pic->id < 0) {
    // Whole pixels, so neighbouring rectangles meet without seams.
    const float x0 = std::round(r.x), y0 = std::round(r.y);
    // The far edge is rounded, not the width: x 10.4 and width 5.3 give 10 to 16, and a neighbour
    // that starts at 15.7 is rounded to 16 as well.
    const float w = std::round(r.x + r.w) - x0, h = std::round(r.y + r.h) - y0;
    if (w <= 0 || h <= 0) return;
    // Capped at half the shorter side, so opposite corners cannot overlap.
    float rad = std::min({std::round(img.cornerRadius * view_.Scale() * s.scale), w / 2, h / 2});
    sb_fill_rect(x0, y0, w, h, rad, c.r, c.g, c.b, c.a);
    return;
  }
  PixelRect dst = r;
  if (img.preserveAspect && pic->w > 0 && pic->h > 0) dst = draw::FitInside(r, pic->w, pic->h);
  // preserveAspect wins over slicing: such a picture is scaled as one piece.
  if (img.sliceBorder > 0 && !img.preserveAspect) {
    NineSlice(*pic, img.sliceBorder, img.sliceBorder * view_.Scale() * s.scale, dst, c);
  } else {
    sb_draw_sprite(pic->id, -1, -1, -1, -1, dst.x, dst.y, dst.w, dst.h, c.r, c.g, c.b, c.a);
  }
}

void CanvasRenderer::NineSlice(const Picture& p, float border, float destBorder, const PixelRect& r,
                               const draw::Rgba8& c) {
  const draw::NineGrid g = draw::NineSlice(p.w, p.h, border, destBorder, r);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      float sw = g.sx[i + 1] - g.sx[i], sh = g.sy[j + 1] - g.sy[j];
      int w = g.ox[i + 1] - g.ox[i], h = g.oy[j + 1] - g.oy[j];
      // A cell can have no area, for instance the middle when the borders use up the whole
      // picture.
      if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) continue;
      sb_draw_sprite(p.id, g.sx[i], g.sy[j], sw, sh, float(g.ox[i]), float(g.oy[j]), float(w),
                     float(h), c.r, c.g, c.b, c.a);
    }
  }
}

void CanvasRenderer::DrawText(const eng::Text& t, const PixelRect& r, const State& s) {
  if (t.text.empty()) return;
  int pixelSize = int(std::lround(float(t.fontSize) * view_.Scale() * s.scale));
  if (pixelSize < 3) return;  // too small to read at this size
  const draw::Rgba8 c = draw::Shade(t.color, s);
  if (c.a == 0) return;
  // The page bakes the fill's colour into the text's picture.
  draw::TextKey key = draw::KeyFor(t, pixelSize, r.w, draw::Shade(t.outlineColor, s));
  // Only the fill's red, green and blue go into the key; its alpha is passed to sb_text_draw.
  key.fillRgb = draw::Rgb(c);
  const TextImage* im = texts_.Get(key);
  // Measured first at full length: the text is shortened only when its picture is wider than the
  // rectangle.
  if (im && t.ellipsis && float(im->w) > r.w) im = draw::Shortened(texts_, key, r.w);
  if (!im) return;
  const eng::Vec2 at = draw::TextOrigin(r, float(im->w), float(im->h), t.align);
  sb_text_draw(im->id, at.x, at.y, c.a);
}

}  // namespace web
