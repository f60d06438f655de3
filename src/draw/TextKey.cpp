/*
 * Builds and hashes the key a rendered text is cached under, and places its picture.
 */
#include "draw/TextKey.h"

#include <algorithm>
#include <functional>

namespace draw {

size_t TextKeyHash::operator()(const TextKey& k) const {
  size_t h = std::hash<std::string>()(k.text);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(size_t(k.pixelSize));
  mix(size_t(k.wrapWidth));
  mix(size_t(k.outlinePx));
  mix(size_t(k.outlineRgb));
  mix(size_t(k.fillRgb));
  // Bold takes the lowest bit and the alignment those above, so neither hides the other.
  mix(size_t(k.bold) | (size_t(k.align) << 1));
  return h;
}

TextKey KeyFor(const eng::Text& t, int pixelSize, float boxWidth, Rgba8 rim) {
  TextKey key;
  key.text = t.text;
  key.pixelSize = pixelSize;
  key.wrapWidth = boxWidth >= float(pixelSize) && !t.ellipsis ? int(boxWidth) : 0;
  // Whole-number division: size 42 gives 3, and size 10 gives 0, raised to 1.
  key.outlinePx = t.outline ? std::max(1, pixelSize / 14) : 0;
  key.bold = t.bold;
  key.align = t.align;
  // Set only with an outline, so plain texts share a cache entry whatever the rim.
  if (key.outlinePx > 0) key.outlineRgb = Rgb(rim);
  return key;
}

eng::Vec2 TextOrigin(const PixelRect& r, float w, float h, eng::TextAlign align) {
  float x = r.x + (r.w - w) / 2;
  if (align == eng::TextAlign::Left) x = r.x;
  if (align == eng::TextAlign::Right) x = r.x + r.w - w;
  return {x, r.y + (r.h - h) / 2};
}

}  // namespace draw
