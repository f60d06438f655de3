#pragma once
// Texts laid out glyph by glyph from one font face, and the glyphs' pictures packed into a few
// atlas pages. The face is opened once; each pixel size is a FreeType size object on it, shaped
// with HarfBuzz. Lines are broken, aligned and measured as the font library's wrapped renderer
// does (the pictures it drew before are the reference: same line breaks, same box, same glyph
// places and coverage), so a label looks the same whichever way it is drawn.
//
// A glyph is rasterised once per (pixel size, bold, outline) into a page of coverage bytes
// (kPageSize square). Pages are added while a frame needs them; beyond kMaxPages the atlas is
// over budget, and its owner clears it between frames (the glyphs are rasterised again).
#ifdef SB_HAVE_SDL

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "draw/TextKey.h"
#include "platform/engine.h"

namespace desk {

class GlyphAtlas {
 public:
  static constexpr int kPageSize = 1024;
  static constexpr size_t kMaxPages = 4;
  static constexpr uint32_t kNoImage = ~0u;

  // A glyph's picture: a rectangle of coverage in a page, and where it lies from the pen.
  struct Image {
    uint16_t page = 0;
    uint16_t x = 0, y = 0, w = 0, h = 0;
    int left = 0, top = 0;
  };
  // The part of a glyph's picture that lies inside its text's box, and where it goes there.
  struct Placed {
    uint32_t image = 0;
    int x = 0, y = 0;         // in the text's box
    uint16_t sx = 0, sy = 0;  // the part's top left within the glyph's picture
    uint16_t w = 0, h = 0;
  };
  // One picture of a text (its fill, or its outline): the box, and the glyphs in it.
  struct Layer {
    int w = 0, h = 0;
    // Some glyphs overlap: their coverage is combined before the text is blended, as the text
    // picture always did (each pixel takes the bitwise union of the covers drawn into it).
    bool overlaps = false;
    int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0;  // the glyphs' bounds in the box
    std::vector<Placed> glyphs;
  };

  // `file` and `faceIndex`: the font the font library chose.
  GlyphAtlas(eng::Log& log, const std::string& file, int faceIndex);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  bool Ok() const;
  // Lays out the key's text, its fill into `fill` and (when the key has an outline and `rim` is
  // given) its outline into `rim`. False when there is no font or the text has no width.
  bool Layout(const draw::TextKey& key, Layer& fill, Layer* rim);

  const Image& ImageOf(uint32_t id) const { return images_[id]; }
  // A page's coverage, kPageSize × kPageSize bytes, row by row.
  const uint8_t* Page(size_t page) const { return pages_[page].cover.data(); }
  size_t Pages() const { return pages_.size(); }
  // The rows of a page written since the last call (an upload takes them), as [y0, y1).
  bool TakeDirtyRows(size_t page, int* y0, int* y1);
  // Bumped by every Clear: a picture that refers to glyphs of an older generation is stale.
  uint64_t Generation() const { return generation_; }
  bool OverBudget() const { return pages_.size() > kMaxPages; }

  // Drops every glyph and page (the sizes stay open).
  void Clear();
  // Drops the glyphs and closes every size (a new scene opens its own).
  void CloseSizes();
  size_t OpenSizes() const { return sizes_.size(); }
  size_t GlyphCount() const { return images_.size(); }
  size_t Bytes() const { return pages_.size() * size_t(kPageSize) * size_t(kPageSize); }

 private:
  struct Size;
  struct Metrics {
    int left = 0, top = 0, width = 0, rows = 0;
  };
  struct Shaped;
  struct Line;
  struct Shaper;
  struct Scratch;
  // The last look-ups of each glyph table, slot by key, in front of the maps (most labels are
  // made of a few glyphs seen every frame).
  static constexpr size_t kRecent = 512;
  template <typename T>
  struct Recent {
    uint64_t key = ~0ull;
    T value{};
  };
  struct Sheet {
    std::vector<uint8_t> cover;
    int shelfY = 0, shelfH = 0, shelfX = 0;  // the open shelf
    int dirty0 = kPageSize, dirty1 = 0;
  };

  Size* SizeFor(int pixelSize);
  const Metrics* MetricsOf(Size& s, unsigned glyph, bool bold);
  uint32_t ImageFor(Size& s, unsigned glyph, bool bold, int outline);
  bool Measure(Size& s, Shaper& shaper, const char* text, bool bold, int outline, int measureWidth,
               Line& out);
  bool LayOut(Size& s, Shaper& shaper, const std::string& text, bool bold, int outline, int wrap,
              eng::TextAlign align, Layer& out);
  bool Pack(int w, int h, Image& out);

  eng::Log& log_;
  struct Ft;
  std::unique_ptr<Ft> ft_;
  bool boldByFace_ = false;  // the face is bold itself: no emboldening
  std::unordered_map<int, std::unique_ptr<Size>> sizes_;
  std::unordered_map<uint64_t, Metrics> metrics_;
  std::unordered_map<uint64_t, uint32_t> imageIds_;
  std::vector<Recent<const Metrics*>> recentMetrics_;
  std::vector<Recent<uint32_t>> recentImages_;
  // Buffers the layouts reuse, so a layout allocates little beyond its own glyph list.
  std::unique_ptr<Scratch> scratch_;
  std::vector<Image> images_;
  std::vector<Sheet> pages_;
  uint64_t generation_ = 0;
};

}  // namespace desk

#endif
