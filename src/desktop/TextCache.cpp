/*
 * Serves laid-out texts to the drawing code and keeps them only while they are in use. Get finds
 * or makes an entry and stamps it with the current frame, PageTexture brings new atlas coverage to
 * the device, and EndFrame ages entries out by those stamps. Layouts refer to glyphs in the atlas,
 * so the entries go before the atlas is emptied. Textures are made and destroyed through a device
 * held by reference, which must therefore outlive the cache.
 */
#ifdef SB_HAVE_SDL
#include "desktop/TextCache.h"

#include <algorithm>
#include <cstring>

namespace desk {

TextCache::TextCache(RenderDevice& device, FontLibrary& fonts)
    : TextCache(device, fonts, Limits{}) {}

TextCache::TextCache(RenderDevice& device, FontLibrary& fonts, Limits limits)
    : device_(device),
      fonts_(fonts),
      limits_(limits),
      atlas_(fonts.Log(), fonts.Ok() ? fonts.File() : std::string(), fonts.FaceIndex()) {}

TextCache::~TextCache() {
  Clear();
  ClearAtlas();
}

void ComposeCover(const GlyphAtlas& atlas, const GlyphAtlas::Layer& layer, uint8_t* out, int pitch,
                  int x0, int y0, int w, int h) {
  if (w < 0) w = layer.w;
  if (h < 0) h = layer.h;
  // Cleared first because the glyphs are OR-ed in below. Only w bytes of a row are cleared; the
  // gap up to `pitch` is left as it was.
  for (int y = 0; y < h; ++y) std::memset(out + ptrdiff_t(y) * pitch, 0, size_t(w));
  for (const GlyphAtlas::Placed& g : layer.glyphs) {
    const GlyphAtlas::Image& im = atlas.ImageOf(g.image);
    const uint8_t* src =
        atlas.Page(im.page) + size_t(im.y + g.sy) * GlyphAtlas::kPageSize + size_t(im.x + g.sx);
    for (int y = 0; y < g.h; ++y) {
      uint8_t* d = out + ptrdiff_t(g.y - y0 + y) * pitch + (g.x - x0);
      const uint8_t* s = src + size_t(y) * GlyphAtlas::kPageSize;
      // With OR the order of overlapping glyphs does not matter and a byte cannot overflow: 0x80
      // over 0x41 gives 0xC1.
      for (int x = 0; x < g.w; ++x) d[x] |= s[x];
    }
  }
}

// Takes the entry's bytes out of the total but leaves it in the map: the caller must erase it, or
// a second Free would subtract them twice.
void TextCache::Free(Entry& e) {
  device_.DestroyTexture(e.image.fillTex);
  device_.DestroyTexture(e.image.rimTex);
  e.image.fillTex = e.image.rimTex = nullptr;
  stats_.bytes -= e.bytes;
}

void TextCache::ClearAtlas() {
  for (DeviceTexture* t : pageTextures_) device_.DestroyTexture(t);
  pageTextures_.clear();
  atlas_.Clear();
}

void TextCache::SceneLeft() {
  Clear();
  ClearAtlas();
  atlas_.CloseSizes();
  fonts_.CloseAll();
}

void TextCache::Clear() {
  for (auto& [key, e] : entries_) Free(e);
  entries_.clear();
  stats_.entries = 0;
}

namespace {

size_t LayoutBytes(const TextImage& im) {
  return sizeof(TextImage) +
         (im.fill.glyphs.capacity() + im.rim.glyphs.capacity()) * sizeof(GlyphAtlas::Placed);
}

}  // namespace

// A hit restamps the entry, which keeps it from ageing out. A failed layout is not stored, so the
// next call tries again. The pointer survives later inserts, since unordered_map does not move its
// elements.
const TextImage* TextCache::Get(const TextKey& key) {
  if (key.text.empty()) return nullptr;
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastFrame = frame_;
    ++stats_.hits;
    return &it->second.image;
  }
  Entry e;
  TextImage& im = e.image;
  if (!atlas_.Layout(key, im.fill, key.outlinePx > 0 ? &im.rim : nullptr)) return nullptr;
  im.w = im.fillW = im.fill.w;
  im.h = im.fillH = im.fill.h;
  // The box must hold both layers: a fill 40 wide with an outline of 2 needs 44, even if the rim
  // itself measures 43.
  if (im.rim.w > 0) {
    im.outlinePx = key.outlinePx;
    im.outlineRgb = key.outlineRgb;
    im.w = std::max(im.rim.w, im.fillW + 2 * key.outlinePx);
    im.h = std::max(im.rim.h, im.fillH + 2 * key.outlinePx);
  }
  e.lastFrame = frame_;
  e.bytes = LayoutBytes(im);
  stats_.bytes += e.bytes;
  ++stats_.renders;
  auto [it, inserted] = entries_.emplace(key, std::move(e));
  stats_.entries = entries_.size();
  return &it->second.image;
}

namespace {

// A layer as the text picture held it: every texel `rgb`, its alpha the layer's cover.
DeviceTexture* LayerTexture(RenderDevice& d, const GlyphAtlas& atlas, const GlyphAtlas::Layer& l,
                            uint32_t rgb) {
  if (l.w <= 0 || l.h <= 0) return nullptr;
  std::vector<uint8_t> cover(size_t(l.w) * size_t(l.h));
  ComposeCover(atlas, l, cover.data(), l.w);
  DeviceTexture* t = d.CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, l.w, l.h);
  if (!t) return nullptr;
  std::vector<uint32_t> px(cover.size());
  for (size_t i = 0; i < px.size(); ++i) px[i] = (uint32_t(cover[i]) << 24) | rgb;
  d.UpdateTexture(t, nullptr, px.data(), l.w * 4);
  d.SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

bool TextCache::Pictures(const TextImage& cim) {
  auto& im = const_cast<TextImage&>(cim);  // the pictures belong to the entry
  if (!im.fillTex) {
    im.fillTex = LayerTexture(device_, atlas_, im.fill, 0xFFFFFF);
    if (!im.fillTex) return false;
    if (im.outlinePx > 0) im.rimTex = LayerTexture(device_, atlas_, im.rim, im.outlineRgb);
    // The entry is found by the image's address, to charge the new textures to it. A 100 × 20 fill
    // in a 104 × 24 outlined box adds 8000 + 9984 bytes.
    for (auto& [k, e] : entries_)
      if (&e.image == &im) {
        const size_t more = size_t(im.fillW) * size_t(im.fillH) * 4 +
                            (im.rimTex ? size_t(im.w) * size_t(im.h) * 4 : 0);
        e.bytes += more;
        stats_.bytes += more;
        break;
      }
  }
  return true;
}

DeviceTexture* TextCache::PageTexture(size_t page) {
  if (page >= atlas_.Pages()) return nullptr;
  if (pageTextures_.size() < atlas_.Pages()) pageTextures_.resize(atlas_.Pages(), nullptr);
  constexpr int kSize = GlyphAtlas::kPageSize;
  DeviceTexture*& t = pageTextures_[page];
  if (!t) {
    t = device_.CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSize, kSize);
    if (!t) return nullptr;
    device_.SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  }
  int y0 = 0, y1 = 0;
  // Only the changed rows are converted and sent; y1 is exclusive, so rows 10 to 26 make a band 16
  // high.
  if (atlas_.TakeDirtyRows(page, &y0, &y1)) {
    upload_.resize(size_t(kSize) * size_t(y1 - y0));
    const uint8_t* cover = atlas_.Page(page) + size_t(y0) * kSize;
    for (size_t i = 0; i < upload_.size(); ++i) upload_[i] = (uint32_t(cover[i]) << 24) | 0xFFFFFFu;
    const SDL_Rect band{0, y0, kSize, y1 - y0};
    device_.UpdateTexture(t, &band, upload_.data(), kSize * 4);
  }
  return t;
}

void TextCache::EndFrame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // With keepFrames 4, a text last used in frame 10 outlives the end of frame 13 and goes at the
    // end of frame 14.
    if (frame_ - it->second.lastFrame >= limits_.keepFrames) {
      Free(it->second);
      it = entries_.erase(it);
      ++stats_.evictions;
    } else {
      ++it;
    }
  }
  if (stats_.bytes > limits_.maxBytes) {
    std::vector<std::pair<uint64_t, const TextKey*>> byAge;
    for (auto& [k, e] : entries_) byAge.emplace_back(e.lastFrame, &k);
    std::sort(byAge.begin(), byAge.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The keys are copied because byAge points into the map, whose nodes are about to be erased.
    // The local `bytes` counts down ahead of Free, which lowers the real total.
    std::vector<TextKey> drop;
    size_t bytes = stats_.bytes;
    for (auto& [frame, k] : byAge) {
      if (bytes <= limits_.maxBytes) break;
      bytes -= entries_.at(*k).bytes;
      drop.push_back(*k);
    }
    for (auto& k : drop) {
      auto it = entries_.find(k);
      Free(it->second);
      entries_.erase(it);
      ++stats_.evictions;
    }
  }
  // Layouts name the atlas's glyphs, so both go together.
  if (atlas_.OverBudget()) {
    // Counted before Clear, which empties the map and does not count evictions itself.
    stats_.evictions += entries_.size();
    Clear();
    ClearAtlas();
    ++stats_.atlasResets;
  }
  stats_.entries = entries_.size();
  ++frame_;
}

}  // namespace desk
#endif
