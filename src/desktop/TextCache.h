#pragma once
// Rendered texts as textures, reused while the text, pixel size and style stay the same. The
// fill is rendered white and tinted when drawn, so a colour change costs nothing. An entry that
// has not been used for `keepFrames` frames is dropped at the end of a frame, and the least
// recently used go first when the textures exceed `maxBytes`.
#ifdef SB_HAVE_SDL

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "desktop/FontLibrary.h"
#include "draw/TextKey.h"
#include "platform/ui.h"

namespace desk {

// Keyed as the page's texts are; the fill is rendered white, so fillRgb stays white.
using draw::TextKey;
using draw::TextKeyHash;

// One rendered text: `fill` (white, to be tinted) and, with an outline, `outline` (in the key's
// outline colour) that lies under it; `fill` sits at (outlinePx, outlinePx) inside the w × h box.
struct TextImage {
  SDL_Texture* fill = nullptr;
  SDL_Texture* outline = nullptr;
  int w = 0, h = 0;
  int fillW = 0, fillH = 0;
  int outlinePx = 0;
};

class TextCache {
 public:
  struct Limits {
    uint64_t keepFrames = 4;
    size_t maxBytes = size_t(48) << 20;
  };
  struct Stats {
    size_t entries = 0;
    size_t bytes = 0;
    uint64_t renders = 0;  // textures made
    uint64_t hits = 0;     // reused
    uint64_t evictions = 0;
  };

  TextCache(SDL_Renderer* renderer, FontLibrary& fonts);
  TextCache(SDL_Renderer* renderer, FontLibrary& fonts, Limits limits);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The texture for this text, made on first use; nullptr for an empty text or without a font.
  // Valid until the next EndFrame.
  const TextImage* Get(const TextKey& key);
  // Ends a frame: drops what was not used recently, then the oldest beyond the byte budget.
  void EndFrame();
  void Clear();
  // A new scene: drops every text and closes the font's faces (the new scene opens its own).
  void SceneLeft();
  const Stats& GetStats() const { return stats_; }
  size_t OpenFaces() const { return fonts_.OpenFaces(); }

 private:
  struct Entry {
    TextImage image;
    uint64_t lastFrame = 0;
    size_t bytes = 0;
  };
  bool Render(const TextKey& key, TextImage& out);
  void Free(Entry& e);

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  Limits limits_;
  uint64_t frame_ = 0;
  std::unordered_map<TextKey, Entry, TextKeyHash> entries_;
  Stats stats_;
};

}  // namespace desk

#endif
