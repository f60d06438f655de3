#pragma once
// Texts laid out from the glyph atlas, reused while the text, pixel size and style stay the same.
// A layout is the text's box and its glyphs' places; the glyphs' coverage lies in the atlas, so
// a new or changed text costs a shaping and no picture of its own. The fill is drawn tinted, so
// a colour change costs nothing. An entry that has not been used for `keepFrames` frames is
// dropped at the end of a frame, and the least recently used go first when the entries exceed
// `maxBytes`; an atlas over its page budget is emptied between frames.
//
// Where a text must be a picture (drawn scaled by a software renderer without direct pixels),
// its fill and outline are composed from the atlas into two textures, made when first asked.
#ifdef SB_HAVE_SDL

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/FontLibrary.h"
#include "desktop/GlyphAtlas.h"
#include "desktop/RenderDevice.h"
#include "draw/TextKey.h"
#include "platform/ui.h"

namespace desk {

// Keyed as the page's texts are; the fill is drawn tinted, so fillRgb stays white.
using draw::TextKey;
using draw::TextKeyHash;

// One laid-out text: the fill (white, to be tinted) and, with an outline, the outline (in the
// key's outline colour) that lies under it; the fill sits at (outlinePx, outlinePx) inside the
// w × h box.
struct TextImage {
  int w = 0, h = 0;
  int fillW = 0, fillH = 0;
  int outlinePx = 0;  // 0: no outline
  uint32_t outlineRgb = 0xFFFFFF;
  GlyphAtlas::Layer fill, rim;
  // The composed pictures (see TextCache::Pictures), or nullptr until asked for.
  DeviceTexture* fillTex = nullptr;
  DeviceTexture* rimTex = nullptr;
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
    uint64_t renders = 0;  // texts laid out
    uint64_t hits = 0;     // reused
    uint64_t evictions = 0;
    uint64_t atlasResets = 0;  // the atlas emptied over its page budget
  };

  TextCache(RenderDevice& device, FontLibrary& fonts);
  TextCache(RenderDevice& device, FontLibrary& fonts, Limits limits);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The layout of this text, made on first use; nullptr for an empty text or without a font.
  // Valid until the next EndFrame.
  const TextImage* Get(const TextKey& key);
  // The text's fill and outline as textures (the outline nullptr without one), composed from
  // the atlas when first asked; false if they cannot be made.
  bool Pictures(const TextImage& im);
  // The atlas page as a texture (white, its coverage as alpha), with the glyphs added since
  // the last call uploaded.
  DeviceTexture* PageTexture(size_t page);
  const GlyphAtlas& Atlas() const { return atlas_; }
  // Ends a frame: drops what was not used recently, then the oldest beyond the byte budget; an
  // atlas over its page budget is emptied with every layout.
  void EndFrame();
  void Clear();
  // A new scene: drops every text and glyph and closes the font's sizes (the new scene opens
  // its own).
  void SceneLeft();
  const Stats& GetStats() const { return stats_; }
  // Pixel sizes of the font open now.
  size_t OpenFaces() const { return atlas_.OpenSizes(); }

 private:
  struct Entry {
    TextImage image;
    uint64_t lastFrame = 0;
    size_t bytes = 0;
  };
  void Free(Entry& e);
  void ClearAtlas();

  RenderDevice& device_;
  FontLibrary& fonts_;
  Limits limits_;
  GlyphAtlas atlas_;
  std::vector<DeviceTexture*> pageTextures_;
  std::vector<uint32_t> upload_;  // one dirty band of a page, as texels
  uint64_t frame_ = 0;
  std::unordered_map<TextKey, Entry, TextKeyHash> entries_;
  Stats stats_;
};

// The bitwise union of a layer's glyph covers, as the text's picture holds it: the part of the
// layer's box from (x0, y0), w × h bytes row by row (`pitch` bytes apart); by default all of it.
void ComposeCover(const GlyphAtlas& atlas, const GlyphAtlas::Layer& layer, uint8_t* out, int pitch,
                  int x0 = 0, int y0 = 0, int w = -1, int h = -1);

}  // namespace desk

#endif
