/*
 * Keeps page-rendered texts alive between frames: Get stamps an entry with the current frame
 * number, and EndFrame frees the ones left unstamped too long before advancing that number.
 */
#include "web/TextCache.h"

#include "web/PageCalls.h"

namespace web {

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
  // Map nodes do not move on a rehash, so this pointer survives later insertions.
  return &entries_.emplace(key, e).first->second.image;
}

void TextCache::EndFrame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Last used in frame 10, an entry survives the end of frame 13 (3 < 4) and goes at the end of
    // frame 14.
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
