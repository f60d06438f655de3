#ifdef SB_HAVE_SDL
#include "desktop/Renderer.h"

#include <SDL_image.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "draw/TextKey.h"

namespace desk {
namespace {

constexpr SDL_Color kBars{draw::kBarsRgb[0], draw::kBarsRgb[1], draw::kBarsRgb[2], 255};
constexpr SDL_Color kScreen{draw::kScreenRgb[0], draw::kScreenRgb[1], draw::kScreenRgb[2], 255};

Uint8 ToByte(float v) {
  return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{0, 0, 0, 0};
  if (!SDL_IntersectRect(&a, &b, &out)) return SDL_Rect{0, 0, 0, 0};
  return out;
}

SDL_Rect Round(const PixelRect& r) {
  return draw::RoundOut<SDL_Rect>(r);
}

SDL_FRect ToF(const PixelRect& r) {
  return {r.x, r.y, r.w, r.h};
}

// Every pixel fully opaque (a picture without alpha, or with alpha 255 throughout).
bool IsOpaque(SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  if (f->Amask == 0 && !SDL_ISPIXELFORMAT_INDEXED(f->format)) return true;
  if (f->BytesPerPixel != 4) return false;
  if (SDL_LockSurface(s) != 0) return false;
  bool all = true;
  for (int y = 0; y < s->h && all; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] & f->Amask) != f->Amask) {
        all = false;
        break;
      }
  }
  SDL_UnlockSurface(s);
  return all;
}

}  // namespace

Renderer::Renderer(RenderDevice& device, eng::Log& log, FontLibrary& fonts)
    : device_(device), log_(log), texts_(device, fonts) {
  self_ = std::make_shared<Renderer*>(this);
  batchShapes_ = !device_.Software();
}

Renderer::~Renderer() {
  texts_.Clear();
  for (Closing& c : closing_) device_.DestroyTexture(c.tex);
  for (auto& [file, s] : sprites_) {
    device_.DestroyTexture(s.tex);
    device_.DestroyTexture(s.greyTex);
  }
  for (auto& [rad, c] : corners_) {
    for (DeviceTexture* t : c.quarter) device_.DestroyTexture(t);
    device_.DestroyTexture(c.sheet);
  }
  if (circle_) SDL_FreeSurface(circle_);
}

void Renderer::Draw(eng::Runtime& rt, const ViewMapping& view, eng::Vec2 shake) {
  view_ = view;
  if (hooked_ != &rt) {
    // The hook outlives neither side: a destroyed renderer leaves it a no-op.
    hooked_ = &rt;
    std::weak_ptr<Renderer*> self = self_;
    rt.Shared<eng::ClosingPictures>().take = [self](const eng::GameObject& o) {
      if (auto r = self.lock()) (*r)->TakeClosing(o, o.Rt());
    };
  }
  // A new scene: the pictures, texts and font faces of the one that left go before the new
  // one's are made, so the two screens' are never held at once (what both show is made again).
  if (rt.SceneName() != scene_) {
    ReleaseUnusedPictures(0);
    texts_.SceneLeft();
    scene_ = rt.SceneName();
  }
  // The game's own shake (a death moment) on top of the device's.
  shake = draw::FrameShake(rt, view, shake);
  shake_ = shake;
  device_.SetClipRect(nullptr);
  device_.SetDrawBlendMode(SDL_BLENDMODE_NONE);
  PixelRect screen = view.Viewport();
  screen.x += shake.x;
  screen.y += shake.y;
  const int W = view.WindowWidth(), H = view.WindowHeight();
  State base;
  base.clip = Intersect(Round(screen), SDL_Rect{0, 0, W, H});
  // The bars around the screen, then the screen's own colour unless the first tree drawn
  // covers all of it with opaque pixels (a background).
  SDL_Surface* direct = Direct();
  if (direct) {
    const SDL_Rect& c = base.clip;
    const SDL_Rect bars[4] = {{0, 0, W, c.y},
                              {0, c.y + c.h, W, H - c.y - c.h},
                              {0, c.y, c.x, c.h},
                              {c.x + c.w, c.y, W - c.x - c.w, c.h}};
    for (const SDL_Rect& b : bars) FillDirect(direct, b, kBars);
  } else {
    device_.SetDrawColor(kBars.r, kBars.g, kBars.b, kBars.a);
    device_.Clear();
  }
  device_.SetClipRect(&base.clip);
  const eng::GameObject* first = nullptr;
  for (const eng::GameObject* root : rt.Roots())
    if (root && root->IsAlive() && root->ActiveSelf()) {
      first = root;
      break;
    }
  if (!first || !CoversScreen(*first, base)) {
    if (direct) {
      FillDirect(direct, base.clip, kScreen);
    } else {
      device_.SetDrawColor(kScreen.r, kScreen.g, kScreen.b, kScreen.a);
      device_.FillRect(base.clip);
    }
  }
  device_.SetDrawBlendMode(SDL_BLENDMODE_BLEND);

  for (eng::GameObject* root : rt.Roots())
    if (root) DrawTree(*root, base);
  DrawClosing(rt, base.clip);
  DrawTree(rt.Overlay(), base);

  device_.SetClipRect(nullptr);
  // What SDL still holds goes out now: a reader of the surface sees the whole frame, and no
  // queued copy outlives the text textures EndFrame releases.
  device_.Flush();
  texts_.EndFrame();
  if (++frame_ % 60 == 0) ReleaseUnusedPictures();
}

size_t Renderer::LoadedPictures() const {
  size_t n = 0;
  for (auto& [file, s] : sprites_) n += s.tex != nullptr;
  return n;
}

void Renderer::TakeClosing(const eng::GameObject& o, const eng::Runtime& rt) {
  if (view_.WindowWidth() <= 0 || closing_.size() >= kMaxClosing) return;
  for (const eng::GameObject* a = o.Parent(); a; a = a->Parent())
    if (!a->ActiveSelf()) return;  // not on screen
  // The marked panels in the tree (a marked panel's own tree goes with it).
  std::vector<const eng::GameObject*> panels;
  auto collect = [&panels](auto& self, const eng::GameObject& x) -> void {
    if (!x.IsAlive() || !x.ActiveSelf()) return;
    if (const auto* p = x.Get<eng::Presentation>(); p && p->popOut) {
      panels.push_back(&x);
      return;
    }
    for (const eng::GameObject* c : x.Children())
      if (c) self(self, *c);
  };
  collect(collect, o);

  DeviceTexture* const target = device_.RenderTarget();
  const eng::Vec2 shake = shake_;
  shake_ = {};
  auto add = [&](DeviceTexture* tex, eng::Vec2 pivot, bool shrinks) {
    if (tex) closing_.push_back({tex, pivot, shrinks, 0, rt.FrameCount(), rt.SceneName()});
  };
  if (panels.empty() || panels.front() != &o) {
    skipPopOut_ = true;
    add(RenderLayer(o), {}, false);
    skipPopOut_ = false;
  }
  for (const eng::GameObject* p : panels) {
    if (closing_.size() >= kMaxClosing) break;
    const PixelRect r = Place(*p, State{});
    add(RenderLayer(*p), {r.x + r.w / 2, r.y + r.h / 2}, true);
  }
  shake_ = shake;
  device_.SetRenderTarget(target);
}

DeviceTexture* Renderer::RenderLayer(const eng::GameObject& o) {
  const int w = view_.WindowWidth(), h = view_.WindowHeight();
  DeviceTexture* tex =
      device_.CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!tex || !device_.SetRenderTarget(tex)) {
    log_.Warn(std::string("desktop: a closing panel is not drawn: ") + SDL_GetError());
    device_.DestroyTexture(tex);
    return nullptr;
  }
  device_.SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  device_.SetClipRect(nullptr);
  device_.SetDrawBlendMode(SDL_BLENDMODE_NONE);
  device_.SetDrawColor(0, 0, 0, 0);
  device_.Clear();
  device_.SetDrawBlendMode(SDL_BLENDMODE_BLEND);
  State base;
  base.clip = Intersect(Round(view_.Viewport()), SDL_Rect{0, 0, w, h});
  DrawTree(o, base);
  device_.SetClipRect(nullptr);
  return tex;
}

void Renderer::DrawClosing(const eng::Runtime& rt, const SDL_Rect& clip) {
  const uint64_t now = rt.FrameCount();
  std::erase_if(closing_, [&](Closing& c) {
    // Frames the runtime stepped without a picture count too (a headless driver draws seldom).
    if (now > c.seen) c.elapsed += rt.RealDeltaTime() * float(now - c.seen);
    c.seen = now;
    if (c.elapsed < kPopOutTime && c.scene == rt.SceneName()) return false;
    device_.DestroyTexture(c.tex);
    return true;
  });
  device_.SetClipRect(&clip);
  for (const Closing& c : closing_) {
    const float t = c.elapsed / kPopOutTime;
    const Uint8 a = ToByte(1 - t);
    if (a == 0) continue;
    const int w = c.tex->w, h = c.tex->h;
    const float k = c.shrinks ? 1 - (1 - kPopOutScale) * t : 1;
    SDL_FRect d{c.pivot.x * (1 - k) + shake_.x, c.pivot.y * (1 - k) + shake_.y, float(w) * k,
                float(h) * k};
    device_.SetTextureAlphaMod(c.tex, a);
    device_.CopyF(c.tex, nullptr, &d);
  }
}

void Renderer::ReleaseUnusedPictures(uint64_t keepFrames) {
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    // A picture that failed to load stays, so its warning is logged once.
    if (it->second.tex && frame_ - it->second.lastFrame > keepFrames) {
      device_.DestroyTexture(it->second.tex);
      device_.DestroyTexture(it->second.greyTex);
      it = sprites_.erase(it);
    } else {
      ++it;
    }
  }
}

PixelRect Renderer::Place(const eng::GameObject& o, const State& s) const {
  return draw::Place(view_, o, s, shake_);
}

void Renderer::DrawTree(const eng::GameObject& o, State s) {
  if (!o.IsAlive() || !o.ActiveSelf()) return;
  if (skipPopOut_)
    if (const auto* pr = o.Get<eng::Presentation>(); pr && pr->popOut) return;
  PixelRect r = Place(o, s);
  if (!draw::EnterObject(view_, o, s, r, shake_)) return;

  device_.SetClipRect(&s.clip);
  if (const auto* img = o.Get<eng::Image>()) DrawImage(*img, r, s);
  if (const auto* t = o.Get<eng::Text>()) DrawText(*t, r, s);

  if (o.Get<eng::ScrollView>()) {
    s.clip = Intersect(s.clip, Round(r));
    if (s.clip.w <= 0 || s.clip.h <= 0) return;
  }
  for (const eng::GameObject* child : o.Children())
    if (child) DrawTree(*child, s);
}

SDL_Color Renderer::Shade(eng::Color c, const State& s) const {
  const draw::Rgba8 v = draw::Shade(c, s);
  return {v.r, v.g, v.b, v.a};
}

void Renderer::DrawImage(const eng::Image& img, const PixelRect& r, const State& s) {
  SDL_Color c = Shade(img.color, s);
  if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
  int tw = 0, th = 0;
  bool opaque = false;
  DeviceTexture* tex = img.sprite ? SpriteTexture(*img.sprite, &tw, &th, s.grey, &opaque) : nullptr;
  if (!tex) {
    FillRect(r, img.cornerRadius * view_.Scale() * s.scale, c);
    return;
  }
  device_.SetTextureColorMod(tex, c.r, c.g, c.b);
  device_.SetTextureAlphaMod(tex, c.a);
  // An opaque picture drawn opaque covers what lies below: a plain copy gives the same pixels.
  device_.SetTextureBlendMode(tex, opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  PixelRect dst = r;
  if (img.preserveAspect && tw > 0 && th > 0) dst = draw::FitInside(r, tw, th);
  if (img.sliceBorder > 0 && !img.preserveAspect) {
    NineSlice(tex, tw, th, img.sliceBorder, img.sliceBorder * view_.Scale() * s.scale, dst);
  } else {
    SDL_FRect d = ToF(dst);
    device_.CopyF(tex, nullptr, &d);
  }
}

void Renderer::NineSlice(DeviceTexture* tex, int tw, int th, float border, float destBorder,
                         const PixelRect& r) {
  const draw::NineGrid g = draw::NineSlice(tw, th, border, destBorder, r);
  const float* sx = g.sx;
  const float* sy = g.sy;
  const int* ox = g.ox;
  const int* oy = g.oy;
  // The texture may be smaller than the picture (shrunk when loaded): its pieces scale with it.
  const int texW = tex->w, texH = tex->h;
  const float kx = float(texW) / float(tw), ky = float(texH) / float(th);
  auto tx = [kx](float v) { return int(std::lround(v * kx)); };
  auto ty = [ky](float v) { return int(std::lround(v * ky)); };
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      SDL_Rect src{tx(sx[i]), ty(sy[j]), tx(sx[i + 1]) - tx(sx[i]), ty(sy[j + 1]) - ty(sy[j])};
      SDL_Rect dst{ox[i], oy[j], ox[i + 1] - ox[i], oy[j + 1] - oy[j]};
      if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
      device_.Copy(tex, &src, &dst);
    }
  }
}

void Renderer::FillRect(const PixelRect& r, float radius, SDL_Color c) {
  // Whole pixels, so the pieces of a rounded rectangle meet without seams.
  const int x0 = int(std::lround(r.x)), y0 = int(std::lround(r.y));
  const int x1 = int(std::lround(r.x + r.w)), y1 = int(std::lround(r.y + r.h));
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return;
  SDL_Surface* direct = Direct();
  // An opaque colour covers what lies below whatever the blend: filled without blending, which
  // gives the same pixels at a fraction of the cost.
  device_.SetDrawColor(c.r, c.g, c.b, c.a);
  device_.SetDrawBlendMode(c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  auto fill = [&](const SDL_Rect& f) {
    if (direct && c.a == 255)
      FillDirect(direct, f, c);
    else
      device_.FillRect(f);
  };
  const int rad = std::min({int(std::lround(radius)), w / 2, h / 2});
  const Corners* corners = rad >= 1 ? CornerTextures(rad) : nullptr;
  if (!corners) {
    fill(SDL_Rect{x0, y0, w, h});
    return;
  }
  // Four quarter circles in the corners and three rectangles between them (no overlap, so a
  // translucent colour stays even).
  const SDL_Rect corner[4] = {{x0, y0, rad, rad},
                              {x1 - rad, y0, rad, rad},
                              {x0, y1 - rad, rad, rad},
                              {x1 - rad, y1 - rad, rad, rad}};
  const SDL_Rect middle[3] = {{x0 + rad, y0, w - 2 * rad, h},
                              {x0, y0 + rad, rad, h - 2 * rad},
                              {x1 - rad, y0 + rad, rad, h - 2 * rad}};
  if (!direct && batchShapes_ && corners->sheet) {
    RoundedGeometry(*corners, rad, corner, middle, c);
    return;
  }
  for (int i = 0; i < 4; ++i) {
    if (direct) {
      CornerDirect(direct, corner[i], corners->cover[i].data(), c);
      continue;
    }
    device_.SetTextureColorMod(corners->quarter[i], c.r, c.g, c.b);
    device_.SetTextureAlphaMod(corners->quarter[i], c.a);
    device_.Copy(corners->quarter[i], nullptr, &corner[i]);
  }
  for (const auto& m : middle)
    if (m.w > 0 && m.h > 0) fill(m);
}

// One call for the whole rounded rectangle: the corners from their quarters of the sheet, the
// rectangles between them from its white middle, all tinted by the vertices' colour. A GPU
// renderer then draws it (and its neighbours with the same sheet) in one batch.
void Renderer::RoundedGeometry(const Corners& k, int rad, const SDL_Rect (&corner)[4],
                               const SDL_Rect (&middle)[3], SDL_Color c) {
  const float size = float(2 * rad + 2);
  SDL_Vertex v[28];
  int indices[42];
  int n = 0, m = 0;
  auto quad = [&](const SDL_Rect& d, float u0, float v0, float u1, float v1) {
    if (d.w <= 0 || d.h <= 0) return;
    const float x0 = float(d.x), y0 = float(d.y), x1 = float(d.x + d.w), y1 = float(d.y + d.h);
    v[n + 0] = {{x0, y0}, c, {u0 / size, v0 / size}};
    v[n + 1] = {{x1, y0}, c, {u1 / size, v0 / size}};
    v[n + 2] = {{x1, y1}, c, {u1 / size, v1 / size}};
    v[n + 3] = {{x0, y1}, c, {u0 / size, v1 / size}};
    for (int i : {0, 1, 2, 0, 2, 3}) indices[m++] = n + i;
    n += 4;
  };
  for (int i = 0; i < 4; ++i) {
    const float u = float((i % 2) * (rad + 2)), w = float((i / 2) * (rad + 2));
    quad(corner[i], u, w, u + float(rad), w + float(rad));
  }
  const float mid = float(rad + 1);
  for (const SDL_Rect& r : middle) quad(r, mid, mid, mid, mid);
  device_.Geometry(k.sheet, v, n, indices, m);
}

SDL_Surface* Renderer::Direct() const {
  if (!pixels_ || pixels_->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(pixels_))
    return nullptr;
  // Only at once, and not while drawing into a texture (a closing panel).
  if (!device_.Immediate() || device_.RenderTarget()) return nullptr;
  SDL_RenderFlush(device_.Immediate());  // what SDL still holds goes first
  return pixels_;
}

// The renderer's clip rectangle within the surface (all of it when clipping is off).
SDL_Rect Renderer::DirectClip(const SDL_Surface* s) const {
  SDL_Renderer* renderer = device_.Immediate();
  const SDL_Rect all{0, 0, s->w, s->h};
  if (!SDL_RenderIsClipEnabled(renderer)) return all;
  SDL_Rect clip;
  SDL_RenderGetClipRect(renderer, &clip);
  return Intersect(clip, all);
}

void Renderer::FillDirect(SDL_Surface* s, const SDL_Rect& r, SDL_Color c) {
  const SDL_Rect f = Intersect(r, DirectClip(s));
  const Uint32 v = (Uint32(c.a) << 24) | (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
  for (int y = f.y; y < f.y + f.h; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    std::fill_n(row + f.x, f.w, v);
  }
}

// A corner's pixels blended in the colour by their cover, as a copy of the white corner tinted
// by the colour would be: the cover scaled by the colour's alpha, then "over" what lies below.
void Renderer::CornerDirect(SDL_Surface* s, const SDL_Rect& r, const Uint8* cover, SDL_Color c) {
  const SDL_Rect f = Intersect(r, DirectClip(s));
  const Uint32 solid = (Uint32(c.a) << 24) | (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
  for (int y = f.y; y < f.y + f.h; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    const Uint8* cov = cover + (y - r.y) * r.w;
    for (int x = f.x; x < f.x + f.w; ++x) {
      const Uint32 a = Uint32(cov[x - r.x]) * c.a / 255;
      if (a == 0) continue;
      if (a == 255) {
        row[x] = solid;
        continue;
      }
      const Uint32 d = row[x], k = 255 - a;
      const Uint32 sr = c.r * a / 255, sg = c.g * a / 255, sb = c.b * a / 255;
      const Uint32 dr = sr + k * ((d >> 16) & 0xFF) / 255, dg = sg + k * ((d >> 8) & 0xFF) / 255,
                   db = sb + k * (d & 0xFF) / 255, da = a + k * (d >> 24) / 255;
      row[x] = (da << 24) | (dr << 16) | (dg << 8) | db;
    }
  }
}

// Whether the tree's root alone hides the whole screen: an opaque rectangle or opaque picture
// over all of it, neither faded, scaled nor greyed.
bool Renderer::CoversScreen(const eng::GameObject& root, const State& base) {
  if (root.Get<eng::Presentation>() || root.Get<eng::Button>()) return false;
  const auto* img = root.Get<eng::Image>();
  if (!img || Shade(img->color, base).a != 255) return false;
  const PixelRect r = Place(root, base);
  const SDL_Rect& c = base.clip;
  if (img->sprite && !img->sprite->file.empty()) {
    int w = 0, h = 0;
    bool opaque = false;
    if (img->preserveAspect || !SpriteTexture(*img->sprite, &w, &h, false, &opaque) || !opaque)
      return false;
    // Float edges, so this holds however the copy rounds them.
    return r.x <= float(c.x) && r.y <= float(c.y) && r.x + r.w >= float(c.x + c.w) &&
           r.y + r.h >= float(c.y + c.h);
  }
  if (std::lround(img->cornerRadius * view_.Scale()) >= 1) return false;
  return std::lround(r.x) <= c.x && std::lround(r.y) <= c.y &&
         std::lround(r.x + r.w) >= c.x + c.w && std::lround(r.y + r.h) >= c.y + c.h;
}

SDL_Surface* Renderer::CircleSurface() {
  if (circle_) return circle_;
  const int R = kCircleRadius, D = 2 * R;
  circle_ = SDL_CreateRGBSurfaceWithFormat(0, D, D, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!circle_) return nullptr;
  auto* px = static_cast<Uint32*>(circle_->pixels);
  for (int y = 0; y < D; ++y) {
    for (int x = 0; x < D; ++x) {
      float dx = x + 0.5f - R, dy = y + 0.5f - R;
      float cover = std::clamp(R - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      px[y * (circle_->pitch / 4) + x] = (Uint32(cover * 255.0f + 0.5f) << 24) | 0x00FFFFFFu;
    }
  }
  return circle_;
}

// The four quarters of the large circle, each shrunk once to `rad` pixels with the same linear
// filter a scaled copy would use: a corner is then a plain copy, not a stretch every frame.
const Renderer::Corners* Renderer::CornerTextures(int rad) {
  auto it = corners_.find(rad);
  if (it != corners_.end()) return it->second.quarter[3] ? &it->second : nullptr;
  Corners& out = corners_[rad];
  SDL_Surface* circle = CircleSurface();
  if (!circle) return nullptr;
  const int R = kCircleRadius;
  const SDL_Rect quarter[4] = {{0, 0, R, R}, {R, 0, R, R}, {0, R, R, R}, {R, R, R, R}};
  SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, rad, rad, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!small) return nullptr;
  const int sheetSize = 2 * rad + 2;
  SDL_Surface* sheet =
      SDL_CreateRGBSurfaceWithFormat(0, sheetSize, sheetSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (sheet) {
    SDL_FillRect(sheet, nullptr, 0x00FFFFFFu);
    const SDL_Rect cross[2] = {{rad, 0, 2, sheetSize}, {0, rad, sheetSize, 2}};
    SDL_FillRects(sheet, cross, 2, 0xFFFFFFFFu);
  }
  for (int i = 0; i < 4; ++i) {
    SDL_Rect dst{0, 0, rad, rad};
    DeviceTexture* tex = nullptr;
    if (SDL_SoftStretchLinear(circle, &quarter[i], small, &dst) == 0) {
      tex = device_.CreateTextureFromSurface(SDL_DuplicateSurface(small));
      out.cover[i].resize(size_t(rad) * size_t(rad));
      for (int y = 0; y < rad; ++y)
        for (int x = 0; x < rad; ++x)
          out.cover[i][size_t(y * rad + x)] =
              Uint8(reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(small->pixels) +
                                                    y * small->pitch)[x] >>
                    24);
      if (sheet) {
        SDL_Rect at{(i % 2) * (rad + 2), (i / 2) * (rad + 2), rad, rad};
        SDL_SetSurfaceBlendMode(small, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(small, nullptr, sheet, &at);
      }
    }
    if (!tex) {
      log_.Warn(std::string("desktop: cannot make a rounded corner: ") + SDL_GetError());
      for (DeviceTexture*& t : out.quarter) device_.DestroyTexture(t), t = nullptr;
      SDL_FreeSurface(small);
      if (sheet) SDL_FreeSurface(sheet);
      return nullptr;
    }
    device_.SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    out.quarter[i] = tex;
  }
  SDL_FreeSurface(small);
  out.sheet = device_.CreateTextureFromSurface(sheet);  // takes the sheet
  device_.SetTextureBlendMode(out.sheet, SDL_BLENDMODE_BLEND);
  return &out;
}

DeviceTexture* Renderer::SpriteTexture(const eng::Sprite& s, int* w, int* h, bool grey,
                                       bool* opaque) {
  if (s.file.empty()) return nullptr;  // registered in memory: drawn as a plain rectangle
  auto it = sprites_.find(s.file);
  // A window grown past the size a picture was shrunk for loads it again, sharper.
  if (it != sprites_.end() && it->second.tex && it->second.scale < 1 &&
      view_.Scale() > it->second.scale * 1.01f) {
    device_.DestroyTexture(it->second.tex);
    device_.DestroyTexture(it->second.greyTex);
    sprites_.erase(it);
    it = sprites_.end();
  }
  if (it == sprites_.end()) {
    LoadedSprite loaded;
    loaded.scale = std::min(1.0f, view_.Scale());
    loaded.tex = LoadPicture(s.file, &loaded.w, &loaded.h, false, &loaded.opaque);
    if (loaded.tex) {
      device_.SetTextureBlendMode(loaded.tex, SDL_BLENDMODE_BLEND);
      device_.SetTextureScaleMode(loaded.tex, SDL_ScaleModeLinear);
    } else {
      log_.Warn("desktop: cannot load picture " + s.file + ": " + IMG_GetError() +
                " (drawn as a plain rectangle)");
    }
    it = sprites_.emplace(s.file, loaded).first;
  }
  it->second.lastFrame = frame_;
  *w = it->second.w;
  *h = it->second.h;
  if (opaque) *opaque = it->second.opaque;
  LoadedSprite& loaded = it->second;
  if (!grey || !loaded.tex) return loaded.tex;
  if (!loaded.greyTex) {
    int gw = 0, gh = 0;
    loaded.greyTex = LoadPicture(s.file, &gw, &gh, true);
    if (!loaded.greyTex) return loaded.tex;
    device_.SetTextureBlendMode(loaded.greyTex, SDL_BLENDMODE_BLEND);
    device_.SetTextureScaleMode(loaded.greyTex, SDL_ScaleModeLinear);
  }
  return loaded.greyTex;
}

// A picture as a texture no larger than the window shows it: one layout unit is one picture
// pixel, so in a window smaller than the layout the picture is shrunk once, when loaded, by the
// window's scale (a 1080 x 1920 background in a 576 x 1024 window keeps a quarter of its
// pixels). `w` and `h` get the picture's own size, which the layout works in.
DeviceTexture* Renderer::LoadPicture(const std::string& file, int* w, int* h, bool grey,
                                     bool* opaque) {
  SDL_Surface* picture = IMG_Load(file.c_str());
  if (!picture) return nullptr;
  *w = picture->w;
  *h = picture->h;
  if (opaque) *opaque = IsOpaque(picture);
  const float k = view_.Scale();
  const int sw = std::max(1, int(std::lround(float(picture->w) * k)));
  const int sh = std::max(1, int(std::lround(float(picture->h) * k)));
  if (k < 1 && (sw < picture->w || sh < picture->h)) {
    // The linear stretch treats the four bytes of a pixel alike, so a 32-bit picture is shrunk
    // in its own byte order: no full-size copy beside the decoded one (8 MB for a background).
    SDL_Surface* argb = picture->format->BytesPerPixel == 4
                            ? nullptr
                            : SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Surface* source = picture->format->BytesPerPixel == 4 ? picture : argb;
    SDL_Surface* small =
        source ? SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, source->format->format) : nullptr;
    if (small && SDL_SoftStretchLinear(source, nullptr, small, nullptr) == 0) {
      SDL_FreeSurface(picture);
      picture = small;
      small = nullptr;
    }
    if (small) SDL_FreeSurface(small);
    if (argb) SDL_FreeSurface(argb);
  }
  if (grey) {
    // A tint only darkens a picture; its colours go only in a copy of its pixels.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
      SDL_FreeSurface(picture);
      picture = argb;
      SDL_LockSurface(picture);
      for (int y = 0; y < picture->h; ++y) {
        auto* row =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) + y * picture->pitch);
        for (int x = 0; x < picture->w; ++x) {
          const Uint32 v = row[x];
          const Uint32 l =
              (77 * ((v >> 16) & 0xFF) + 150 * ((v >> 8) & 0xFF) + 29 * (v & 0xFF)) >> 8;
          row[x] = (v & 0xFF000000u) | (l << 16) | (l << 8) | l;
        }
      }
      SDL_UnlockSurface(picture);
    }
  }
  return device_.CreateTextureFromSurface(picture);  // takes the picture
}

void Renderer::DrawText(const eng::Text& t, const PixelRect& r, const State& s) {
  if (t.text.empty()) return;
  // The text is rendered at its size in the window and stretched by an ancestor's scale (a
  // press, a panel popping in), so an animation does not render it again at every size.
  const float k = s.scale > 0 ? s.scale : 1;
  int pixelSize = int(std::lround(float(t.fontSize) * view_.Scale()));
  if (pixelSize < 3 || float(pixelSize) * k < 3) return;  // too small to read at this size
  const float boxW = r.w / k;
  const SDL_Color rim = Shade(t.outlineColor, s);
  const TextKey key = draw::KeyFor(t, pixelSize, boxW, {rim.r, rim.g, rim.b, rim.a});
  const TextImage* im = texts_.Get(key);
  if (im && t.ellipsis && float(im->w) > boxW) im = draw::Shortened(texts_, key, boxW);
  if (!im) return;
  SDL_Color c = Shade(t.color, s);
  if (c.a == 0) return;

  const float w = float(im->w) * k, h = float(im->h) * k;
  const auto [x, y] = draw::TextOrigin(r, w, h, t.align);
  const SDL_Color rimTint{rim.r, rim.g, rim.b, Uint8(int(rim.a) * int(c.a) / 255)};
  const float inset = float(im->outlinePx) * k;
  // Unscaled into the offscreen pixels: blended straight from the atlas, at the whole pixels a
  // copy of the text's picture would take (SDL cuts the copy's place to whole pixels).
  if (k == 1) {
    if (SDL_Surface* direct = Direct()) {
      if (im->outlinePx > 0)
        TextDirect(direct, im->rim, int(x), int(y), im->outlineRgb, {255, 255, 255, rimTint.a});
      TextDirect(direct, im->fill, int(x + inset), int(y + inset), 0xFFFFFF, c);
      return;
    }
  }
  // A GPU: each layer is one call of quads from the atlas page, each glyph's quad where its
  // texels lay in the text's picture: the same pixels take the same texels as its copy did.
  if (batchShapes_) {
    if (im->outlinePx > 0) TextGeometry(im->rim, x, y, k, rimTint);
    TextGeometry(im->fill, x + inset, y + inset, k, c);
    return;
  }
  // Otherwise (scaled, or into a texture, on SDL's software renderer): the text's pictures.
  if (!texts_.Pictures(*im)) return;
  if (im->rimTex) {
    device_.SetTextureAlphaMod(im->rimTex, rimTint.a);
    SDL_FRect d{x, y, w, h};
    device_.CopyF(im->rimTex, nullptr, &d);
  }
  device_.SetTextureColorMod(im->fillTex, c.r, c.g, c.b);
  device_.SetTextureAlphaMod(im->fillTex, c.a);
  SDL_FRect d{x + inset, y + inset, float(im->fillW) * k, float(im->fillH) * k};
  device_.CopyF(im->fillTex, nullptr, &d);
}

// A layer's cover blended into the pixels at (x, y), as the copy of its picture (texels `rgb`,
// alpha the cover) tinted by `mod` would be: glyph by glyph, or through the union of the covers
// where glyphs overlap.
void Renderer::TextDirect(SDL_Surface* s, const GlyphAtlas::Layer& layer, int x, int y, Uint32 rgb,
                          SDL_Color mod) {
  if (mod.a == 0 || layer.glyphs.empty()) return;
  const SDL_Rect clip = DirectClip(s);
  const GlyphAtlas& atlas = texts_.Atlas();
  if (layer.overlaps) {  // the union of the covers, over the glyphs' bounds only
    const int w = layer.inkX1 - layer.inkX0, h = layer.inkY1 - layer.inkY0;
    cover_.resize(size_t(w) * size_t(h));
    ComposeCover(atlas, layer, cover_.data(), w, layer.inkX0, layer.inkY0, w, h);
    BlendCover(s, SDL_Rect{x + layer.inkX0, y + layer.inkY0, w, h}, clip, cover_.data(), w, rgb,
               mod);
    return;
  }
  for (const GlyphAtlas::Placed& g : layer.glyphs) {
    const GlyphAtlas::Image& im = atlas.ImageOf(g.image);
    const Uint8* src =
        atlas.Page(im.page) + size_t(im.y + g.sy) * GlyphAtlas::kPageSize + size_t(im.x + g.sx);
    BlendCover(s, SDL_Rect{x + g.x, y + g.y, g.w, g.h}, clip, src, GlyphAtlas::kPageSize, rgb, mod);
  }
}

// Cover `cover` (r.w × r.h, `pitch` bytes a row) blended into `r` within `clip` with SDL's own
// arithmetic for a copy of texels `rgb` with that alpha: its per-pixel alpha blend when the copy
// is not tinted, its tinted blend (colour and alpha scaled by `mod`) when it is.
void Renderer::BlendCover(SDL_Surface* s, const SDL_Rect& r, const SDL_Rect& clip,
                          const Uint8* cover, int pitch, Uint32 rgb, SDL_Color mod) {
  const SDL_Rect f = Intersect(r, clip);
  const bool tintRgb = mod.r != 255 || mod.g != 255 || mod.b != 255, tintA = mod.a != 255;
  Uint32 cr = (rgb >> 16) & 0xFF, cg = (rgb >> 8) & 0xFF, cb = rgb & 0xFF;
  if (tintRgb) cr = cr * mod.r / 255, cg = cg * mod.g / 255, cb = cb * mod.b / 255;
  const Uint32 solid = 0xFF000000u | (cr << 16) | (cg << 8) | cb;
  const bool tinted = tintRgb || tintA;
  // One texel by SDL's arithmetic.
  auto one = [&](Uint32& px, Uint32 c) {
    if (c == 0) return;
    const Uint32 d = px;
    const Uint32 dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF, da = d >> 24;
    if (!tinted) {
      // Untinted: each channel (s * a >> 8) + (d * (255 - a) >> 8), alpha's own s being 255.
      if (c == 255) {
        px = solid;
        return;
      }
      const Uint32 k = 255 - c;
      px = ((((255 * c) >> 8) + ((da * k) >> 8)) << 24) |
           ((((cr * c) >> 8) + ((dr * k) >> 8)) << 16) |
           ((((cg * c) >> 8) + ((dg * k) >> 8)) << 8) | (((cb * c) >> 8) + ((db * k) >> 8));
      return;
    }
    const Uint32 a = tintA ? c * mod.a / 255 : c;
    if (a == 0) return;
    if (a == 255) {
      px = solid;
      return;
    }
    const Uint32 k = 255 - a;
    const Uint32 sr = cr * a / 255, sg = cg * a / 255, sb = cb * a / 255;
    px = ((a + k * da / 255) << 24) | ((sr + k * dr / 255) << 16) | ((sg + k * dg / 255) << 8) |
         (sb + k * db / 255);
  };
#if defined(__SSE2__)
  // Four texels at once, with the same arithmetic (x / 255 as (x * 0x8081) >> 23, exact for
  // 16 bits), the bare and the full ones chosen by masks.
  const __m128i zero = _mm_setzero_si128(), all255 = _mm_set1_epi16(255);
  const __m128i src =
      _mm_set_epi16(255, short(cr), short(cg), short(cb), 255, short(cr), short(cg), short(cb));
  const __m128i solid4 = _mm_set1_epi32(int(solid)), modA = _mm_set1_epi16(short(mod.a));
  const __m128i by255 = _mm_set1_epi16(short(0x8081));
  auto div255 = [&](__m128i v) { return _mm_srli_epi16(_mm_mulhi_epu16(v, by255), 7); };
  auto four = [&](Uint32* px, const Uint8* cov) {
    Uint32 c4;
    std::memcpy(&c4, cov, 4);
    if (c4 == 0) return;
    __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c4)), zero);  // 16 bits: a0 a1 a2 a3
    if (tinted && tintA) a = div255(_mm_mullo_epi16(a, modA));
    const __m128i pairs = _mm_unpacklo_epi16(a, a);
    const __m128i a01 = _mm_unpacklo_epi32(pairs, pairs), a23 = _mm_unpackhi_epi32(pairs, pairs);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i d01 = _mm_unpacklo_epi8(d, zero), d23 = _mm_unpackhi_epi8(d, zero);
    __m128i o01, o23;
    if (!tinted) {
      o01 = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(src, a01), 8),
                          _mm_srli_epi16(_mm_mullo_epi16(d01, _mm_sub_epi16(all255, a01)), 8));
      o23 = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(src, a23), 8),
                          _mm_srli_epi16(_mm_mullo_epi16(d23, _mm_sub_epi16(all255, a23)), 8));
    } else {
      o01 = _mm_add_epi16(div255(_mm_mullo_epi16(src, a01)),
                          div255(_mm_mullo_epi16(d01, _mm_sub_epi16(all255, a01))));
      o23 = _mm_add_epi16(div255(_mm_mullo_epi16(src, a23)),
                          div255(_mm_mullo_epi16(d23, _mm_sub_epi16(all255, a23))));
    }
    const __m128i out = _mm_packus_epi16(o01, o23);
    const __m128i a32 = _mm_unpacklo_epi16(a, zero);
    const __m128i full = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    const __m128i bare = _mm_cmpeq_epi32(a32, _mm_setzero_si128());
    const __m128i mixed = _mm_or_si128(_mm_and_si128(bare, d), _mm_andnot_si128(bare, out));
    const __m128i res = _mm_or_si128(_mm_and_si128(full, solid4), _mm_andnot_si128(full, mixed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), res);
  };
#endif
  for (int y = f.y; y < f.y + f.h; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    const Uint8* cov = cover + ptrdiff_t(y - r.y) * pitch - r.x;
    int x = f.x;
#if defined(__SSE2__)
    for (; x + 4 <= f.x + f.w; x += 4) four(row + x, cov + x);
#endif
    for (; x < f.x + f.w; ++x) one(row[x], cov[x]);
  }
}

// A layer as quads from its atlas pages, one call a page, each vertex in the colour.
void Renderer::TextGeometry(const GlyphAtlas::Layer& layer, float x, float y, float k,
                            SDL_Color c) {
  if (c.a == 0 || layer.glyphs.empty()) return;
  const GlyphAtlas& atlas = texts_.Atlas();
  constexpr float kTexel = 1.0f / float(GlyphAtlas::kPageSize);
  for (size_t page = 0; page < atlas.Pages(); ++page) {
    verts_.clear();
    indices_.clear();
    for (const GlyphAtlas::Placed& g : layer.glyphs) {
      const GlyphAtlas::Image& im = atlas.ImageOf(g.image);
      if (im.page != page) continue;
      const float x0 = x + float(g.x) * k, y0 = y + float(g.y) * k;
      const float x1 = x0 + float(g.w) * k, y1 = y0 + float(g.h) * k;
      const float u0 = float(im.x + g.sx) * kTexel, v0 = float(im.y + g.sy) * kTexel;
      const float u1 = u0 + float(g.w) * kTexel, v1 = v0 + float(g.h) * kTexel;
      const int n = int(verts_.size());
      verts_.push_back({{x0, y0}, c, {u0, v0}});
      verts_.push_back({{x1, y0}, c, {u1, v0}});
      verts_.push_back({{x0, y1}, c, {u0, v1}});
      verts_.push_back({{x1, y1}, c, {u1, v1}});
      for (int i : {0, 1, 2, 1, 3, 2}) indices_.push_back(n + i);
    }
    if (verts_.empty()) continue;
    DeviceTexture* tex = texts_.PageTexture(page);
    if (!tex) return;
    device_.Geometry(tex, verts_.data(), int(verts_.size()), indices_.data(), int(indices_.size()));
  }
}

}  // namespace desk
#endif
