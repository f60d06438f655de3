#include "web/CanvasRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "web/PageCalls.h"

namespace web {
namespace {

constexpr float kPressedScale = 0.94f;
constexpr float kPressedDim = 0.8f;
constexpr int kBars[3] = {10, 10, 16};
constexpr int kScreen[3] = {24, 28, 44};

int ToByte(float v) {
  return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

template <class C>
C Intersect(const C& a, const C& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return C{0, 0, 0, 0};
  return C{x0, y0, x1 - x0, y1 - y0};
}

template <class C>
C Round(const PixelRect& r) {
  int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
  int x1 = int(std::ceil(r.x + r.w)), y1 = int(std::ceil(r.y + r.h));
  return C{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

void CanvasRenderer::Draw(eng::Runtime& rt, const ViewFit& view, eng::Vec2 shake) {
  view_ = view;
  const eng::Vec2 game = rt.Shared<eng::ViewShake>().At(rt.FrameCount());
  shake.x += game.x * view.Scale();
  shake.y -= game.y * view.Scale();  // layout y points up, canvas y down
  shake_ = shake;
  sb_frame_begin(kBars[0], kBars[1], kBars[2]);
  current_ = Clip{-1, -1, -1, -1};

  PixelRect screen = view.Viewport();
  screen.x += shake.x;
  screen.y += shake.y;
  State base;
  base.clip = Intersect(Round<Clip>(screen), Clip{0, 0, view.CanvasWidth(), view.CanvasHeight()});
  SetClip(base.clip);
  sb_fill_rect(float(base.clip.x), float(base.clip.y), float(base.clip.w), float(base.clip.h), 0,
               kScreen[0], kScreen[1], kScreen[2], 255);

  for (eng::GameObject* root : rt.Roots())
    if (root) DrawTree(*root, base);
  DrawTree(rt.Overlay(), base);
  texts_.EndFrame();
}

void CanvasRenderer::SetClip(const Clip& c) {
  if (c == current_) return;
  current_ = c;
  sb_set_clip(c.x, c.y, c.w, c.h);
}

PixelRect CanvasRenderer::Place(const eng::GameObject& o, const State& s) const {
  eng::Vec3 c = o.WorldPosition();
  PixelRect r = view_.RectToPixels({c.x, c.y}, o.Size());
  return {r.x * s.scale + s.offset.x + shake_.x, r.y * s.scale + s.offset.y + shake_.y,
          r.w * s.scale, r.h * s.scale};
}

void CanvasRenderer::DrawTree(const eng::GameObject& o, State s) {
  if (!o.IsAlive() || !o.ActiveSelf()) return;
  PixelRect r = Place(o, s);

  if (const auto* pr = o.Get<eng::Presentation>()) {
    if (pr->scale != 1) {
      ScaleAbout(s, {r.x + r.w / 2, r.y + r.h / 2}, pr->scale);
      r = Place(o, s);
    }
    s.alpha *= std::clamp(pr->alpha, 0.0f, 1.0f);
    if (s.alpha <= 0) return;
  }

  if (const auto* b = o.Get<eng::Button>()) {
    if (!b->interactable) {
      s.grey = true;
    } else if (b->pressed) {
      ScaleAbout(s, {r.x + r.w / 2, r.y + r.h / 2}, kPressedScale);
      s.dim *= kPressedDim;
      r = Place(o, s);
    }
  }

  SetClip(s.clip);
  if (const auto* img = o.Get<eng::Image>()) DrawImage(*img, r, s);
  if (const auto* t = o.Get<eng::Text>()) DrawText(*t, r, s);

  if (o.Get<eng::ScrollView>()) {
    s.clip = Intersect(s.clip, Round<Clip>(r));
    if (s.clip.w <= 0 || s.clip.h <= 0) return;
  }
  for (const eng::GameObject* child : o.Children())
    if (child) DrawTree(*child, s);
}

void CanvasRenderer::ScaleAbout(State& s, eng::Vec2 pivot, float k) const {
  s.scale *= k;
  s.offset = {s.offset.x * k + (pivot.x - shake_.x) * (1 - k),
              s.offset.y * k + (pivot.y - shake_.y) * (1 - k)};
}

CanvasRenderer::Rgba CanvasRenderer::Shade(eng::Color c, const State& s) const {
  float r = c.r * s.dim, g = c.g * s.dim, b = c.b * s.dim, a = c.a * s.alpha;
  if (s.grey) {
    float l = 0.3f * r + 0.59f * g + 0.11f * b;
    r = (r * 0.2f + l * 0.8f) * 0.8f;
    g = (g * 0.2f + l * 0.8f) * 0.8f;
    b = (b * 0.2f + l * 0.8f) * 0.8f;
  }
  return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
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
  return pictures_.emplace(s.file, p).first->second;
}

void CanvasRenderer::DrawImage(const eng::Image& img, const PixelRect& r, const State& s) {
  Rgba c = Shade(img.color, s);
  if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
  const Picture* pic = img.sprite && !img.sprite->file.empty() ? &PictureOf(*img.sprite) : nullptr;
  if (!pic || pic->id < 0) {
    // Whole pixels, so neighbouring rectangles meet without seams.
    const float x0 = std::round(r.x), y0 = std::round(r.y);
    const float w = std::round(r.x + r.w) - x0, h = std::round(r.y + r.h) - y0;
    if (w <= 0 || h <= 0) return;
    float rad = std::min({std::round(img.cornerRadius * view_.Scale() * s.scale), w / 2, h / 2});
    sb_fill_rect(x0, y0, w, h, rad, c.r, c.g, c.b, c.a);
    return;
  }
  PixelRect dst = r;
  if (img.preserveAspect && pic->w > 0 && pic->h > 0) {
    float k = std::min(r.w / float(pic->w), r.h / float(pic->h));
    dst = {r.x + (r.w - pic->w * k) / 2, r.y + (r.h - pic->h * k) / 2, pic->w * k, pic->h * k};
  }
  if (img.sliceBorder > 0 && !img.preserveAspect) {
    NineSlice(*pic, img.sliceBorder, img.sliceBorder * view_.Scale() * s.scale, dst, c);
  } else {
    sb_draw_sprite(pic->id, -1, -1, -1, -1, dst.x, dst.y, dst.w, dst.h, c.r, c.g, c.b, c.a);
  }
}

void CanvasRenderer::NineSlice(const Picture& p, float border, float destBorder, const PixelRect& r,
                               const Rgba& c) {
  const float tw = float(p.w), th = float(p.h);
  float bx = std::min(border, tw / 2), by = std::min(border, th / 2);
  float dx = std::min(destBorder * bx / border, r.w / 2),
        dy = std::min(destBorder * by / border, r.h / 2);
  const float sx[4] = {0, bx, tw - bx, tw};
  const float sy[4] = {0, by, th - by, th};
  // Whole-pixel edges shared by neighbouring pieces, so they meet without a seam.
  auto px = [](float v) { return std::round(v); };
  const float ox[4] = {px(r.x), px(r.x + dx), px(r.x + r.w - dx), px(r.x + r.w)};
  const float oy[4] = {px(r.y), px(r.y + dy), px(r.y + r.h - dy), px(r.y + r.h)};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      float sw = sx[i + 1] - sx[i], sh = sy[j + 1] - sy[j];
      float w = ox[i + 1] - ox[i], h = oy[j + 1] - oy[j];
      if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) continue;
      sb_draw_sprite(p.id, sx[i], sy[j], sw, sh, ox[i], oy[j], w, h, c.r, c.g, c.b, c.a);
    }
  }
}

void CanvasRenderer::DrawText(const eng::Text& t, const PixelRect& r, const State& s) {
  if (t.text.empty()) return;
  int pixelSize = int(std::lround(float(t.fontSize) * view_.Scale() * s.scale));
  if (pixelSize < 3) return;  // too small to read at this size
  const Rgba c = Shade(t.color, s);
  if (c.a == 0) return;
  const Rgba rim = Shade(t.outlineColor, s);
  TextKey key;
  key.text = t.text;
  key.pixelSize = pixelSize;
  // Lines wrap at the rectangle's width, unless the rectangle is narrower than one character.
  key.wrapWidth = r.w >= float(pixelSize) && !t.ellipsis ? int(r.w) : 0;
  key.outlinePx = t.outline ? std::max(1, pixelSize / 14) : 0;
  key.bold = t.bold;
  key.align = t.align;
  key.fillRgb = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
  if (key.outlinePx > 0)
    key.outlineRgb = (uint32_t(rim.r) << 16) | (uint32_t(rim.g) << 8) | uint32_t(rim.b);
  const TextImage* im = texts_.Get(key);
  if (im && t.ellipsis && float(im->w) > r.w) im = Shortened(key, r.w);
  if (!im) return;
  float x = r.x + (r.w - float(im->w)) / 2;
  if (t.align == eng::TextAlign::Left) x = r.x;
  if (t.align == eng::TextAlign::Right) x = r.x + r.w - float(im->w);
  float y = r.y + (r.h - float(im->h)) / 2;
  sb_text_draw(im->id, x, y, c.a);
}

// The longest start of the key's text that, followed by "…", fits in `width` pixels (found by
// halving over the code points; each try is a cached text).
const TextImage* CanvasRenderer::Shortened(TextKey key, float width) {
  const std::string full = key.text;
  std::vector<size_t> starts;
  for (size_t i = 0; i < full.size(); ++i)
    if ((static_cast<unsigned char>(full[i]) & 0xC0) != 0x80) starts.push_back(i);
  size_t lo = 0, hi = starts.size();
  const TextImage* best = nullptr;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    key.text = full.substr(0, mid < starts.size() ? starts[mid] : full.size()) + "…";
    const TextImage* im = texts_.Get(key);
    if (im && float(im->w) <= width) {
      lo = mid;
      best = im;
    } else {
      hi = mid - 1;
    }
  }
  if (best) return best;
  key.text = "…";
  return texts_.Get(key);
}

}  // namespace web
