#include <algorithm>
#include <vector>

#include "engine/ToastTimer.h"
#include "platform/ui.h"

namespace eng {

namespace {

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// A rectangle in world units (y up).
struct Box {
  float l, b, r, t;
  bool Empty() const { return r <= l || t <= b; }
};

Box Intersect(Box a, Box c) {
  return {std::max(a.l, c.l), std::max(a.b, c.b), std::min(a.r, c.r), std::min(a.t, c.t)};
}

Box BoxOf(const GameObject& o) {
  const Vec3 p = o.WorldPosition();
  const Vec2 s = o.Size();
  return {p.x - s.x / 2, p.y - s.y / 2, p.x + s.x / 2, p.y + s.y / 2};
}

constexpr int kHeadingFont = 56;  // texts this large are titles or the score

// What a toast must not cover, collected in drawing order. Headings and marked objects under
// a full-screen cover (a dimmed screen behind a panel) no longer count; buttons and other
// toasts always do.
struct Obstacles {
  Box screen;
  std::vector<Box> always, seen;

  void Walk(const GameObject& o, Box clip) {
    if (!o.IsAlive() || !o.Active()) return;
    const Box box = Intersect(BoxOf(o), clip);
    if (const auto* img = o.Get<Image>(); img && img->raycastTarget && img->color.a > 0) {
      const Box full = BoxOf(o);
      if (full.l <= screen.l && full.b <= screen.b && full.r >= screen.r && full.t >= screen.t)
        seen.clear();
    }
    if (!box.Empty()) {
      const auto* text = o.Get<Text>();
      if (o.Get<Button>() || o.Get<ToastTimer>())
        always.push_back(box);
      else if (o.Get<KeepClear>() ||
               (text && !text->text.empty() && text->fontSize >= kHeadingFont))
        seen.push_back(box);
    }
    if (o.Get<ScrollView>()) clip = Intersect(clip, BoxOf(o));
    if (clip.Empty()) return;
    for (const GameObject* c : o.Children())
      if (c) Walk(*c, clip);
  }

  // The lowest bottom edge among the obstacles that `b` overlaps, or b.t when none does.
  float Clash(Box b) const {
    float lowest = b.t;
    for (const auto* list : {&always, &seen})
      for (const Box& o : *list)
        if (!Intersect(b, o).Empty()) lowest = std::min(lowest, o.b);
    return lowest;
  }
};

}  // namespace

void ShowToast(Runtime& rt, const std::string& text, float seconds) {
  constexpr int kFont = 40;
  constexpr float kBandWidth = 700;  // the toast's width at most
  constexpr float kBandTop = 24;     // its distance from the top edge
  constexpr float kGap = 16;         // between a toast and what it keeps clear of
  GameObject& overlay = rt.Overlay();
  const float sw = static_cast<float>(rt.ScreenWidth());
  const float sh = static_cast<float>(rt.ScreenHeight());

  // The longest line sets the width; every line adds one font height.
  size_t longest = 0, lines = 1, start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1, ++lines)
    longest = std::max(longest, CodePoints(text.substr(start, nl - start)));
  longest = std::max(longest, CodePoints(text.substr(start)));
  // Narrower than the screen, so that the corner buttons stay clear.
  const float maxW = std::min(kBandWidth, sw - 80.0f);
  const float w = std::clamp(60.0f + kFont * static_cast<float>(longest), 200.0f, maxW);
  const float h = 40.0f + kFont * static_cast<float>(lines);

  // From the top down: the first band that overlaps nothing to keep clear.
  Obstacles obstacles;
  obstacles.screen = {0, 0, sw, sh};
  for (const GameObject* root : rt.Roots())
    if (root) obstacles.Walk(*root, obstacles.screen);
  obstacles.Walk(overlay, obstacles.screen);
  float top = sh - kBandTop;
  for (;;) {
    const Box band{(sw - w) / 2 - kGap, top - h - kGap, (sw + w) / 2 + kGap, top};
    const float below = obstacles.Clash(band);
    if (below >= top) break;
    top = below - kGap;
    if (top - h < kBandTop) {
      top = sh - kBandTop;  // no free band: the top, as a last resort
      break;
    }
  }

  GameObject& toast = overlay.AddChild("Toast");
  toast.SetSize({w, h});
  toast.SetAnchoredPosition({0, top - h / 2 - sh / 2});
  auto& bg = toast.Add<Image>();
  bg.color = {0.06f, 0.07f, 0.12f, 0.9f};
  bg.raycastTarget = false;
  bg.cornerRadius = 20;
  GameObject& label = toast.AddChild("Text");
  label.SetSize({w - 20.0f, h});
  auto& t = label.Add<Text>();
  t.text = text;
  t.fontSize = kFont;
  t.color = {1, 1, 1, 1};
  toast.Add<ToastTimer>(seconds);
}

}  // namespace eng
