#ifdef SB_HAVE_SDL
#include "desktop/TextCache.h"

#include <algorithm>
#include <vector>

namespace desk {

TextCache::TextCache(SDL_Renderer* renderer, FontLibrary& fonts)
    : TextCache(renderer, fonts, Limits{}) {}

TextCache::TextCache(SDL_Renderer* renderer, FontLibrary& fonts, Limits limits)
    : renderer_(renderer), fonts_(fonts), limits_(limits) {}

TextCache::~TextCache() {
  Clear();
}

void TextCache::Free(Entry& e) {
  if (e.image.fill) SDL_DestroyTexture(e.image.fill);
  if (e.image.outline) SDL_DestroyTexture(e.image.outline);
  e.image = {};
  stats_.bytes -= e.bytes;
}

void TextCache::SceneLeft() {
  Clear();
  fonts_.CloseAll();
}

void TextCache::Clear() {
  for (auto& [key, e] : entries_) Free(e);
  entries_.clear();
  stats_.entries = 0;
}

const TextImage* TextCache::Get(const TextKey& key) {
  if (key.text.empty()) return nullptr;
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastFrame = frame_;
    ++stats_.hits;
    return &it->second.image;
  }
  Entry e;
  if (!Render(key, e.image)) return nullptr;
  e.lastFrame = frame_;
  e.bytes = size_t(e.image.fillW) * size_t(e.image.fillH) * 4;
  if (e.image.outline) e.bytes += size_t(e.image.w) * size_t(e.image.h) * 4;
  stats_.bytes += e.bytes;
  ++stats_.renders;
  auto [it, inserted] = entries_.emplace(key, e);
  stats_.entries = entries_.size();
  return &it->second.image;
}

namespace {

SDL_Texture* RenderLayer(SDL_Renderer* r, TTF_Font* font, const TextKey& key, SDL_Color c, int wrap,
                         int* w, int* h) {
  TTF_SetFontWrappedAlign(font, key.align == eng::TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                : key.align == eng::TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                     : TTF_WRAPPED_ALIGN_CENTER);
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, key.text.c_str(), c, Uint32(wrap));
  if (!s) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  *w = s->w;
  *h = s->h;
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

bool TextCache::Render(const TextKey& key, TextImage& out) {
  TTF_Font* fill = fonts_.Get(key.pixelSize, key.bold, 0);
  if (!fill) return false;
  int wrap = std::max(0, key.wrapWidth);
  out.fill = RenderLayer(renderer_, fill, key, SDL_Color{255, 255, 255, 255}, wrap, &out.fillW,
                         &out.fillH);
  if (!out.fill) return false;
  out.w = out.fillW;
  out.h = out.fillH;
  if (key.outlinePx > 0) {
    if (TTF_Font* rim = fonts_.Get(key.pixelSize, key.bold, key.outlinePx)) {
      int ow = 0, oh = 0;
      int rimWrap = wrap > 0 ? wrap + 2 * key.outlinePx : 0;
      const SDL_Color colour{Uint8(key.outlineRgb >> 16), Uint8(key.outlineRgb >> 8),
                             Uint8(key.outlineRgb), 255};
      out.outline = RenderLayer(renderer_, rim, key, colour, rimWrap, &ow, &oh);
      if (out.outline) {
        out.outlinePx = key.outlinePx;
        out.w = std::max(ow, out.fillW + 2 * key.outlinePx);
        out.h = std::max(oh, out.fillH + 2 * key.outlinePx);
      }
    }
  }
  return true;
}

void TextCache::EndFrame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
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
  stats_.entries = entries_.size();
  ++frame_;
}

}  // namespace desk
#endif
