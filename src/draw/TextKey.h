#pragma once
// What names a rendered text in both front ends' text caches, how a Text component becomes
// one, where its picture sits in the object's rectangle, and the shortening with "…".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/Placement.h"
#include "platform/ui.h"

namespace draw {

struct TextKey {
  std::string text;
  int pixelSize = 0;
  int wrapWidth = 0;  // pixels; 0 = break lines only at "\n"
  int outlinePx = 0;  // 0 = no outline
  // The outline's colour (0xRRGGBB), rendered into it: drawing a tinted layer costs a software
  // renderer several times a plain blended copy, and a rim's colour seldom changes.
  uint32_t outlineRgb = 0xFFFFFF;
  uint32_t fillRgb = 0xFFFFFF;  // rendered into the fill where it is not tinted when drawn
  bool bold = false;
  eng::TextAlign align = eng::TextAlign::Center;
  bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
  size_t operator()(const TextKey& k) const;
};

// The key of `t` rendered at `pixelSize` into a box `boxWidth` pixels wide, its rim in `rim`.
// Lines wrap at the box's width, unless the box is narrower than one character or the text is
// shortened with "…" instead.
TextKey KeyFor(const eng::Text& t, int pixelSize, float boxWidth, Rgba8 rim);

// Where a text's picture of w x h goes in `r`: aligned as the text says, centred in height.
eng::Vec2 TextOrigin(const PixelRect& r, float w, float h, eng::TextAlign align);

// The longest start of the key's text that, followed by "…", fits in `width` pixels, found by
// halving over the code points; each try is a text of `cache`, whose Get(key) gives a picture
// with a width `w` (or nullptr). Only "…" when no start fits.
template <class Cache>
auto Shortened(Cache& cache, TextKey key, float width) -> decltype(cache.Get(key)) {
  const std::string full = key.text;
  std::vector<size_t> starts;  // byte offset of every code point
  for (size_t i = 0; i < full.size(); ++i)
    if ((static_cast<unsigned char>(full[i]) & 0xC0) != 0x80) starts.push_back(i);
  size_t lo = 0, hi = starts.size();  // lo code points fit (0 always "fits")
  decltype(cache.Get(key)) best = nullptr;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    key.text = full.substr(0, mid < starts.size() ? starts[mid] : full.size()) + "…";
    auto im = cache.Get(key);
    if (im && float(im->w) <= width) {
      lo = mid;
      best = im;
    } else {
      hi = mid - 1;
    }
  }
  if (best) return best;
  key.text = "…";
  return cache.Get(key);
}

}  // namespace draw
