#include "web/TextCache.h"

#include <functional>

#include "web/PageCalls.h"

namespace web {

size_t TextKeyHash::operator()(const TextKey& k) const {
  size_t h = std::hash<std::string>()(k.text);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(size_t(k.pixelSize));
  mix(size_t(k.wrapWidth));
  mix(size_t(k.outlinePx));
  mix(size_t(k.outlineRgb));
  mix(size_t(k.fillRgb));
  mix(size_t(k.bold) | (size_t(k.align) << 1));
  return h;
}

TextCache::~TextCache() {
  for (auto& [key, e] : entries_) sb_text_free(e.image.id);
}

const TextImage* TextCache::Get(const TextKey& key) {
  if (key.text.empty()) return nullptr;
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastFrame = frame_;
    return &it->second.image;
  }
  int wh[2] = {0, 0};
  Entry e;
  e.image.id = sb_text_make(key.text.c_str(), key.pixelSize, key.wrapWidth, key.outlinePx,
                            key.outlineRgb, key.fillRgb, key.bold ? 1 : 0, int(key.align), wh);
  e.image.w = wh[0];
  e.image.h = wh[1];
  e.lastFrame = frame_;
  return &entries_.emplace(key, e).first->second.image;
}

void TextCache::EndFrame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastFrame >= kKeepFrames) {
      sb_text_free(it->second.image.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  ++frame_;
}

}  // namespace web
