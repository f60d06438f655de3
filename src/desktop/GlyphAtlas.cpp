/*
 * Turns a text key into placed glyph pictures. Layout picks the pixel size and lays the text out,
 * once for the fill and once more for an outline; LayOut breaks and aligns the lines, Measure
 * shapes them and sums the glyph boxes, and ImageFor rasterises glyphs that Pack then puts on
 * shelves in the pages. The sizes share one FreeType face and one HarfBuzz font, so SizeFor must
 * make a size active before anything is shaped or loaded. Image ids are indexes into images_, so
 * Clear ends the life of the ids given out before it.
 */
#ifdef SB_HAVE_SDL
#include "desktop/GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SIZES_H
#include FT_STROKER_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstring>

namespace desk {
namespace {

// 26.6 fixed point to whole pixels.
constexpr int Floor(long v) {
  // The mask rounds towards minus infinity and leaves an exact division: -1 becomes -64 and gives
  // -1, where a plain -1 / 64 would give 0.
  return int((v & -64) / 64);
}
// Ceil(64) is Floor(127) = 1, and Ceil(65) is Floor(128) = 2.
constexpr int Ceil(long v) {
  return Floor(v + 63);
}

// HarfBuzz's font and the FT_Load_Glyph calls share these flags; with different hinting the
// advances would no longer match the glyphs drawn.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;

// One code point of UTF-8 and its length in bytes; a broken sequence gives U+FFFD, as the text
// picture's line breaking read it.
uint32_t NextCodePoint(const char* s, size_t len, int* inc) {
  // `len` must be at least 1: the first byte is read at once, and len - 1 would wrap at 0.
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  uint32_t ch = 0xFFFD;
  size_t left = 0;
  // The lead byte gives the first bits and the count of bytes to follow. A stray continuation byte
  // (0x80 to 0xBF) matches no branch, so it stays U+FFFD and takes one byte.
  if (p[0] >= 0xFC) {
    if ((p[0] & 0xFE) == 0xFC) ch = p[0] & 0x01u, left = 5;
  } else if (p[0] >= 0xF8) {
    if ((p[0] & 0xFC) == 0xF8) ch = p[0] & 0x03u, left = 4;
  } else if (p[0] >= 0xF0) {
    if ((p[0] & 0xF8) == 0xF0) ch = p[0] & 0x07u, left = 3;
  } else if (p[0] >= 0xE0) {
    if ((p[0] & 0xF0) == 0xE0) ch = p[0] & 0x0Fu, left = 2;
  } else if (p[0] >= 0xC0) {
    if ((p[0] & 0xE0) == 0xC0) ch = p[0] & 0x1Fu, left = 1;
  } else if ((p[0] & 0x80) == 0) {
    ch = p[0];
  }
  size_t rest = len - 1;
  while (left > 0 && rest > 0) {
    ++p;
    // The byte that breaks a sequence is not consumed, so the next call reads it as a lead byte.
    if ((p[0] & 0xC0) != 0x80) {
      ch = 0xFFFD;
      break;
    }
    // Six bits a byte: E4 B8 AD goes 0x4, 0x138, 0x4E2D, with a length of 3.
    ch = (ch << 6) | (p[0] & 0x3Fu);
    --rest;
    --left;
  }
  if (left > 0 || (ch >= 0xD800 && ch <= 0xDFFF) || ch == 0xFFFE || ch == 0xFFFF || ch > 0x10FFFF)
    ch = 0xFFFD;
  *inc = int(len - rest);
  return ch;
}

uint64_t MetricsKey(int px, bool bold, unsigned glyph) {
  return (uint64_t(px) << 33) | (uint64_t(bold) << 32) | glyph;
}
// The outline has bits 33 to 38 to itself; Layout clamps it to 32, so it cannot run into the pixel
// size above. Sizes stop at 400, so no key equals the all-ones value that marks an empty Recent
// slot.
uint64_t ImageKey(int px, bool bold, int outline, unsigned glyph) {
  return (uint64_t(px) << 39) | (uint64_t(outline) << 33) | (uint64_t(bold) << 32) | glyph;
}
// A key's slot among `slots` (a power of two) recent look-ups.
size_t Slot(uint64_t key, size_t slots) {
  // Two keys that share a slot only displace each other there; the map behind still holds both.
  return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

}  // namespace

// Plain handles, freed by ~GlyphAtlas. A null face or HarfBuzz font is how Ok sees that start-up
// failed.
struct GlyphAtlas::Ft {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  hb_font_t* hb = nullptr;
  FT_Size active = nullptr;  // the size hb's font was last told of
  hb_buffer_t* buffer = nullptr;
};

// The vertical measures of one pixel size in whole pixels; `overhang` is how many pixels
// emboldening adds to a glyph's width.
struct GlyphAtlas::Size {
  int px = 0;
  FT_Size size = nullptr;
  int ascent = 0, height = 0, lineskip = 0, overhang = 0;
};

// A shaped run: HarfBuzz's glyphs and positions (26.6).
struct GlyphAtlas::Shaped {
  std::vector<unsigned> glyph;
  std::vector<hb_glyph_position_t> pos;
};

// Shapes texts once per layout: the same run is asked for by the measure, the line and the
// outline, and comes out the same each time. The runs' buffers are kept from layout to layout.
struct GlyphAtlas::Shaper {
  // Runs are found by text alone, so one Shaper may serve only one pixel size; Layout makes a new
  // one for each call. Entries from `used` on are leftovers of earlier layouts, kept for their
  // buffers.
  Ft& ft;
  std::vector<std::pair<std::string, Shaped>>& done;
  size_t used = 0;
  // The reference holds until the next Shape call, which may grow `done` and move its entries.
  const Shaped& Shape(const char* text) {
    for (size_t i = 0; i < used; ++i)
      if (done[i].first == text) return done[i].second;
    hb_buffer_t* b = ft.buffer;
    // Clearing also drops the direction and script, so both are set again for each run.
    hb_buffer_clear_contents(b);
    hb_buffer_set_direction(b, HB_DIRECTION_LTR);
    hb_buffer_set_script(b, HB_SCRIPT_UNKNOWN);
    hb_buffer_add_utf8(b, text, -1, 0, -1);
    hb_shape(ft.hb, b, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
    if (used == done.size()) done.emplace_back();
    auto& [t, s] = done[used++];
    t.assign(text);
    s.glyph.resize(n);
    // After shaping, `codepoint` holds a glyph index, no longer a character.
    for (unsigned i = 0; i < n; ++i) s.glyph[i] = info[i].codepoint;
    s.pos.assign(pos, pos + n);
    return s;
  }
};

// One line measured: its box, where its first glyph starts, and each glyph's pen (26.6).
struct GlyphAtlas::Line {
  int w = 0, h = 0, xstart = 0, ystart = 0;
  int extent = 0, count = 0;  // with a measure width: how many glyphs fit, and their width
  struct Pen {
    unsigned glyph;
    long x, y;
  };
  std::vector<Pen> pens;
};

struct GlyphAtlas::Scratch {
  std::vector<std::pair<std::string, Shaped>> runs;
  std::string text;
  Line whole;
  std::vector<size_t> lines;
  std::vector<Line> laid;
};

GlyphAtlas::GlyphAtlas(eng::Log& log, const std::string& file, int faceIndex)
    : log_(log),
      ft_(std::make_unique<Ft>()),
      recentMetrics_(kRecent),
      recentImages_(kRecent),
      scratch_(std::make_unique<Scratch>()) {
  if (file.empty()) return;
  if (FT_Init_FreeType(&ft_->lib) != 0) {
    log_.Error("desktop: FreeType failed to start");
    ft_->lib = nullptr;
    return;
  }
  if (FT_New_Face(ft_->lib, file.c_str(), faceIndex, &ft_->face) != 0) {
    log_.Error("desktop: cannot open font " + file + " for the glyph atlas");
    ft_->face = nullptr;
    return;
  }
  FT_Face face = ft_->face;
  // A Unicode character map, the full one first.
  FT_CharMap found = nullptr;
  // Platform 3 with encoding 10 is the map that reaches beyond U+FFFF, so it is sought through the
  // whole list before the second loop settles for another. With neither found, the map FreeType
  // chose on opening stays.
  for (int i = 0; i < face->num_charmaps && !found; ++i) {
    FT_CharMap c = face->charmaps[i];
    if (c->platform_id == 3 && c->encoding_id == 10) found = c;
  }
  for (int i = 0; i < face->num_charmaps && !found; ++i) {
    FT_CharMap c = face->charmaps[i];
    if ((c->platform_id == 3 && (c->encoding_id == 1 || c->encoding_id == 0)) ||
        (c->platform_id == 2 && c->encoding_id == 1) || c->platform_id == 0)
      found = c;
  }
  if (found) FT_Set_Charmap(face, found);
  boldByFace_ = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  // No destroy callback is passed: the face stays owned by this class and must outlive the
  // HarfBuzz font.
  ft_->hb = hb_ft_font_create(face, nullptr);
  hb_ft_font_set_load_flags(ft_->hb, kLoadFlags);
  ft_->buffer = hb_buffer_create();
}

GlyphAtlas::~GlyphAtlas() {
  sizes_.clear();  // FT_Done_Face frees the sizes with the face
  // Users go before what they use: HarfBuzz's font before the face, the face before the library.
  if (ft_->buffer) hb_buffer_destroy(ft_->buffer);
  if (ft_->hb) hb_font_destroy(ft_->hb);
  if (ft_->face) FT_Done_Face(ft_->face);
  if (ft_->lib) FT_Done_FreeType(ft_->lib);
}

bool GlyphAtlas::Ok() const {
  return ft_->face != nullptr && ft_->hb != nullptr;
}

// Returns with the size active in both FreeType and HarfBuzz, or nullptr if it could not be made.
// Sizes stay open until CloseSizes.
GlyphAtlas::Size* GlyphAtlas::SizeFor(int pixelSize) {
  auto it = sizes_.find(pixelSize);
  Size* s = it != sizes_.end() ? it->second.get() : nullptr;
  FT_Face face = ft_->face;
  if (!s) {
    auto made = std::make_unique<Size>();
    made->px = pixelSize;
    if (FT_New_Size(face, &made->size) != 0) return nullptr;
    FT_Activate_Size(made->size);
    // The size is in 26.6 points, and a resolution of 0 means 72 dpi, where a point is a pixel: 24
    // pixels are passed as 1536.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(pixelSize) * 64, 0, 0) != 0) {
      FT_Done_Size(made->size);
      // Dropping the failed size takes it off the face, so the one HarfBuzz still counts on is
      // made active again; otherwise a later call would find `active` unchanged and skip the
      // switch.
      if (ft_->active) FT_Activate_Size(ft_->active);
      return nullptr;
    }
    // Font units times this scale give 26.6 pixels, rounded up so nothing is cut: 1370 becomes 22
    // pixels.
    const FT_Fixed scale = face->size->metrics.y_scale;
    made->ascent = Ceil(FT_MulFix(face->ascender, scale));
    made->height = Ceil(FT_MulFix(face->ascender - face->descender, scale));
    made->lineskip = Ceil(FT_MulFix(face->height, scale));
    made->overhang = face->size->metrics.y_ppem / 10;
    s = made.get();
    sizes_.emplace(pixelSize, std::move(made));
    ft_->active = nullptr;  // hb's font must hear of it
  }
  if (ft_->active != s->size) {
    FT_Activate_Size(s->size);
    // HarfBuzz keeps its own scale, so without this call it would go on shaping with the previous
    // size's advances.
    hb_ft_font_changed(ft_->hb);
    ft_->active = s->size;
  }
  return s;
}

// The glyph's box without outline, widened when bold. The pointers stay good while metrics_ grows,
// since an unordered_map does not move its elements; CloseSizes ends them.
const GlyphAtlas::Metrics* GlyphAtlas::MetricsOf(Size& s, unsigned glyph, bool bold) {
  const uint64_t key = MetricsKey(s.px, bold, glyph);
  Recent<const Metrics*>& recent = recentMetrics_[Slot(key, kRecent)];
  if (recent.key == key) return recent.value;
  if (auto it = metrics_.find(key); it != metrics_.end()) {
    recent = {key, &it->second};
    return &it->second;
  }
  FT_Face face = ft_->face;
  if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0) return nullptr;
  const FT_GlyphSlot slot = face->glyph;
  Metrics m{slot->bitmap_left, slot->bitmap_top, int(slot->bitmap.width), int(slot->bitmap.rows)};
  // With no bitmap box in the slot, the box comes from the outline's metrics, rounded outwards: a
  // bearing of 70 and a width of 500 give minx 1, maxx 9 and a width of 8.
  if (m.left == 0 && m.top == 0 && m.width == 0 && m.rows == 0) {
    const FT_Glyph_Metrics& g = slot->metrics;
    const int minx = Floor(g.horiBearingX), maxx = Ceil(g.horiBearingX + g.width);
    const int maxy = Floor(g.horiBearingY), miny = maxy - Ceil(g.height);
    m = {minx, maxy, maxx - minx, maxy - miny};
  }
  // Must match the smear in ImageFor, or bold lines would be measured narrower than they are
  // drawn.
  if (bold) m.width += s.overhang;
  const Metrics* made = &metrics_.emplace(key, m).first->second;
  recent = {key, made};
  return made;
}

// Reserves a w × h place on the last page and marks its rows dirty; the caller copies the coverage
// in. Fails only for a glyph too big for an empty page, that is with a side over 1023.
bool GlyphAtlas::Pack(int w, int h, Image& out) {
  constexpr int kGap = 1;  // so a scaled copy never samples a neighbour
  if (w + kGap > kPageSize || h + kGap > kPageSize) return false;
  if (pages_.empty()) pages_.emplace_back().cover.assign(size_t(kPageSize) * kPageSize, 0);
  Sheet* p = &pages_.back();
  if (p->shelfX + w + kGap > kPageSize) {  // a new shelf under the open one
    p->shelfY += p->shelfH;
    p->shelfX = 0;
    p->shelfH = 0;
  }
  // A taller glyph raises the open shelf, so the test uses the greater height: at shelfY 1000 a
  // glyph 23 high still fits (1024), one 24 high starts a page. The pointer is taken again because
  // adding a page may move the others.
  if (p->shelfY + std::max(p->shelfH, h + kGap) > kPageSize) {  // a new page
    pages_.emplace_back().cover.assign(size_t(kPageSize) * kPageSize, 0);
    p = &pages_.back();
  }
  out.page = uint16_t(pages_.size() - 1);
  out.x = uint16_t(p->shelfX);
  out.y = uint16_t(p->shelfY);
  out.w = uint16_t(w);
  out.h = uint16_t(h);
  p->shelfX += w + kGap;
  p->shelfH = std::max(p->shelfH, h + kGap);
  p->dirty0 = std::min(p->dirty0, int(out.y));
  p->dirty1 = std::max(p->dirty1, int(out.y) + h);
  return true;
}

// Returns the id of the glyph's picture, rasterising it on first use. A failure gives kNoImage and
// is not remembered, so the next request tries again.
uint32_t GlyphAtlas::ImageFor(Size& s, unsigned glyph, bool bold, int outline) {
  const uint64_t key = ImageKey(s.px, bold, outline, glyph);
  Recent<uint32_t>& recent = recentImages_[Slot(key, kRecent)];
  if (recent.key == key) return recent.value;
  if (auto it = imageIds_.find(key); it != imageIds_.end()) {
    recent = {key, it->second};
    return it->second;
  }
  FT_Face face = ft_->face;
  if (FT_Load_Glyph(face, glyph, kLoadFlags | FT_LOAD_COLOR) != 0) return kNoImage;
  const FT_GlyphSlot slot = face->glyph;
  FT_Glyph g = nullptr;
  const FT_Bitmap* src = nullptr;
  Image im;
  // Stroking and bitmap glyphs go through a separate FT_Glyph copy; a plain outline is rendered
  // directly in the slot.
  if ((outline > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) ||
      slot->format == FT_GLYPH_FORMAT_BITMAP) {
    if (FT_Get_Glyph(slot, &g) != 0) return kNoImage;
    if (outline > 0) {
      FT_Stroker stroker = nullptr;
      if (FT_Stroker_New(ft_->lib, &stroker) != 0) {
        FT_Done_Glyph(g);
        return kNoImage;
      }
      // The radius is in 26.6 units, so an outline of 2 pixels is 128.
      FT_Stroker_Set(stroker, outline * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
      FT_Glyph_Stroke(&g, stroker, 1);
      FT_Stroker_Done(stroker);
    }
    // The last argument frees the glyph that is replaced, here as in the stroke call, so `g` is
    // the one object left to release on either path.
    if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
      FT_Done_Glyph(g);
      return kNoImage;
    }
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
    src = &bg->bitmap;
    im.left = bg->left;
    im.top = bg->top;
  } else {
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return kNoImage;
    src = &slot->bitmap;
    im.left = slot->bitmap_left;
    im.top = slot->bitmap_top;
  }
  const int srcW = int(src->width);
  // A glyph without ink has height 0 and skips packing, but still gets an id with an empty
  // picture, so it is not loaded again; LayOut passes over it.
  int w = srcW, h = w == 0 ? 0 : int(src->rows);
  const int overhang = bold ? s.overhang : 0;
  w += overhang;
  // The coverage, one byte a pixel, emboldened by smearing it `overhang` pixels to the right.
  std::vector<uint8_t> cover(size_t(w) * size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = src->buffer + ptrdiff_t(y) * src->pitch;
    uint8_t* out = cover.data() + size_t(y) * size_t(w);
    for (int x = 0; x < srcW; ++x) {
      switch (src->pixel_mode) {
        case FT_PIXEL_MODE_MONO:
          out[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
          break;
        case FT_PIXEL_MODE_GRAY2: {
          const int v = (in[x / 4] >> (6 - 2 * (x % 4))) & 3;
          // Four pixels a byte, the leftmost in the top bits; the values 0 to 3 become 0, 84, 169
          // and 255.
          out[x] = uint8_t(v ? 256 * v / 3 - 1 : 0);
          break;
        }
        case FT_PIXEL_MODE_GRAY4: {
          const int v = (in[x / 2] >> (4 - 4 * (x % 2))) & 15;
          out[x] = uint8_t(v ? 256 * v / 15 - 1 : 0);
          break;
        }
        case FT_PIXEL_MODE_BGRA:
          out[x] = in[4 * x + 3];
          break;
        default:
          out[x] = in[x];
      }
    }
    // Goes from right to left so each pixel adds its neighbour's value from the previous pass.
    // With an overhang of 2, the row 100 0 0 becomes 100 100 0, then 100 200 100.
    for (int k = 1; k <= overhang; ++k)
      for (int x = w - 1; x > 0; --x) out[x] = uint8_t(std::min(255, out[x] + out[x - 1]));
  }
  // `src` may point into `g`, so it is released only once the coverage is copied.
  if (g) FT_Done_Glyph(g);
  if (w > 0 && h > 0) {
    if (!Pack(w, h, im)) return kNoImage;
    uint8_t* page = pages_[im.page].cover.data();
    for (int y = 0; y < h; ++y)
      std::memcpy(page + size_t(im.y + y) * kPageSize + im.x, cover.data() + size_t(y) * w,
                  size_t(w));
  }
  const auto id = uint32_t(images_.size());
  images_.push_back(im);
  imageIds_.emplace(key, id);
  recent = {key, id};
  return id;
}

// One line of `text` (up to its end or a NUL) as the font library sized it: the box from the
// glyphs' extents and the advance, grown by the outline on every side. With `measureWidth`,
// counts the glyphs before the first that would make the line that wide.
bool GlyphAtlas::Measure(Size& s, Shaper& shaper, const char* text, bool bold, int outline,
                         int measureWidth, Line& out) {
  // The box starts at the font's full height and at x 0, so low glyphs do not make a line shorter;
  // glyphs reaching outside only enlarge it.
  const Shaped& run = shaper.Shape(text);
  long x = 0, y = 0;
  int minx = 0, maxx = 0, miny = 0, maxy = s.height;
  out.w = out.h = out.xstart = out.ystart = out.extent = out.count = 0;
  out.pens.clear();
  out.pens.reserve(run.glyph.size());
  for (size_t g = 0; g < run.glyph.size(); ++g) {
    const Metrics* m = MetricsOf(s, run.glyph[g], bold);
    if (!m) return false;
    const hb_glyph_position_t& p = run.pos[g];
    // HarfBuzz's y offsets point up and the picture's rows go down, hence the subtraction from the
    // baseline.
    const long penX = x + p.x_offset, penY = y + (long(s.ascent) << 6) - p.y_offset;
    x += p.x_advance;
    y += p.y_advance;
    out.pens.push_back({run.glyph[g], penX, penY});
    const int gx = Floor(penX) + m->left, gy = Floor(penY) - m->top;
    minx = std::min(minx, gx);
    maxx = std::max(maxx, gx + m->width);
    miny = std::min(miny, gy);
    maxy = std::max(maxy, gy + m->rows);
    if (measureWidth) {
      const int cw = std::max(maxx, Floor(x)) - minx + 2 * outline;
      // A line exactly as wide as the limit does not fit. With a limit of 100 and glyphs 30 wide,
      // the widths run 30, 60, 90, 120, so the count is 3. After this break the box covers only
      // part of the text, and LayOut takes nothing but the count.
      if (cw >= measureWidth) break;
      out.extent = cw;
      ++out.count;
    }
  }
  // Counts the advance of trailing spaces, which have no ink.
  maxx = std::max(maxx, Floor(x));
  // Moves the pen right by what reaches left of 0: minx -2 with an outline of 1 gives 3.
  out.xstart = (minx < 0 ? -minx : 0) + outline;
  out.ystart = (miny < 0 ? -miny : 0) + outline;
  out.w = maxx - minx;
  if (out.w != 0) out.w += 2 * outline;
  out.h = maxy - miny + 2 * outline;
  return true;
}

// The whole text as the wrapped renderer drew it: lines broken at the last space (or in the
// middle of a word) before `wrap` pixels and at newlines, each aligned in the picture's width.
bool GlyphAtlas::LayOut(Size& s, Shaper& shaper, const std::string& original, bool bold,
                        int outline, int wrap, eng::TextAlign align, Layer& out) {
  Scratch& sc = *scratch_;
  std::string& text = sc.text;
  // Works on a copy, since newlines are overwritten with NULs below.
  text.assign(original.c_str());  // a NUL ends the text
  Line& whole = sc.whole;
  if (!Measure(s, shaper, text.c_str(), bold, outline, 0, whole) || whole.w == 0) return false;
  int width = whole.w;
  std::vector<size_t>& lines = sc.lines;
  lines.clear();
  size_t at = 0, left = text.size();
  if (!text.empty()) {
    do {
      size_t saveAt = 0, saveLeft = 0;
      bool saved = false;
      lines.push_back(at);
      // With a wrap width, how many glyphs fit on the line (at least one); without, a line
      // ends only at a newline or the end.
      int maxCount = 0;
      if (wrap != 0) {
        Line m;
        if (!Measure(s, shaper, text.c_str() + at, bold, outline, wrap, m)) return false;
        // At least one glyph a line, so a box narrower than a glyph still moves forward. Without a
        // wrap width maxCount stays 0, which `chars` never equals at the test below.
        maxCount = std::max(m.count, 1);
      }
      int chars = 0;
      while (left > 0) {
        int inc = 0;
        const uint32_t c = NextCodePoint(text.c_str() + at, left, &inc);
        at += size_t(inc);
        left -= size_t(inc);
        if (c == 0xFEFF) continue;
        ++chars;
        const bool delimiter =
            wrap > 0 ? (c == ' ' || c == '\t' || c == '\r' || c == '\n') : c == '\n';
        if (delimiter) {
          saveAt = at;
          saveLeft = left;
          saved = true;
          if (c == '\n' || c == '\r') {
            // The NUL keeps the line end from being shaped and drawn: "ab\ncd" gives lines
            // starting at 0 and 3, the first ending at the NUL.
            text[at - 1] = '\0';
            break;
          }
        }
        if (chars == maxCount) break;
      }
      // Goes back to just after the last delimiter. In "one two three" with room for 9 characters,
      // reading stops at 9 and the next line starts at 8, with "three". When the text has run out,
      // the rest fitted and nothing is taken back.
      if (saved && left) {
        at = saveAt;
        left = saveLeft;
      }
    } while (left > 0);
  } else {
    lines.push_back(0);
  }
  const int lineskip = s.lineskip;
  const int rowHeight = std::max(whole.h, lineskip);
  auto lineText = [&](size_t i) {
    const size_t end = i + 1 < lines.size() ? lines[i + 1] : text.size();
    return std::string(text.c_str() + lines[i],
                       std::min(std::strlen(text.c_str() + lines[i]), end - lines[i]));
  };
  std::vector<Line>& laid = sc.laid;
  laid.resize(lines.size());
  // The length test catches a text such as "ab\n": one line, but measured with its newline, so it
  // must be measured again.
  if (lines.size() == 1 && std::strlen(text.c_str()) == text.size()) {
    std::swap(laid[0], whole);  // one line, the whole text untouched: measured already
  } else {
    for (size_t i = 0; i < lines.size(); ++i)
      if (!Measure(s, shaper, lineText(i).c_str(), bold, outline, 0, laid[i])) return false;
  }
  if (wrap == 0) {
    if (lines.size() > 1) {
      width = 0;
      for (const Line& l : laid) width = std::max(width, l.w);
    }
  } else if (lines.size() > 1 || align != eng::TextAlign::Left) {
    width = wrap;  // a wrapped or aligned text is as wide as its box
  } else {
    width = std::min(wrap, width);
  }
  out = Layer{};
  out.w = width;
  out.h = rowHeight + lineskip * int(lines.size() - 1);
  size_t pens = 0;
  for (const Line& l : laid) pens += l.pens.size();
  out.glyphs.reserve(pens);
  for (size_t i = 0; i < laid.size(); ++i) {
    const Line& l = laid[i];
    int xstart = l.xstart;
    const int ystart = l.ystart + int(i) * lineskip;
    if (align == eng::TextAlign::Right) xstart += width - l.w;
    // Centred: half the room beside the line's advance, to the nearest pixel.
    // Centred: the picture's middle less the line's half, each cut to whole pixels.
    if (align == eng::TextAlign::Center) xstart += width / 2 - l.w / 2;
    for (const Line::Pen& pen : l.pens) {
      // One missing picture fails the whole layout, so a text is not shown with gaps.
      const uint32_t id = ImageFor(s, pen.glyph, bold, outline);
      if (id == kNoImage) return false;
      const Image& im = images_[id];
      if (im.w == 0 || im.h == 0) continue;
      const int x = xstart + Floor(pen.x) + im.left, y = ystart + Floor(pen.y) - im.top;
      // Only the part inside the picture's box is drawn.
      const int x0 = std::max(x, 0), y0 = std::max(y, 0);
      // Cuts the glyph to the box: one 10 wide at x -3 is placed at 0 with width 7 and sx 3.
      const int x1 = std::min(x + int(im.w), out.w), y1 = std::min(y + int(im.h), out.h);
      if (x1 <= x0 || y1 <= y0) continue;
      out.glyphs.push_back(
          {id, x0, y0, uint16_t(x0 - x), uint16_t(y0 - y), uint16_t(x1 - x0), uint16_t(y1 - y0)});
    }
  }
  const auto& gl = out.glyphs;
  if (!gl.empty()) {
    out.inkX0 = out.w, out.inkY0 = out.h;
    for (const Placed& g : gl) {
      out.inkX0 = std::min(out.inkX0, g.x), out.inkY0 = std::min(out.inkY0, g.y);
      out.inkX1 = std::max(out.inkX1, g.x + g.w), out.inkY1 = std::max(out.inkY1, g.y + g.h);
    }
  }
  // Compares rectangles, not ink, so the flag may be set where no pixel is shared; rectangles that
  // only touch do not count.
  for (size_t i = 0; i < gl.size() && !out.overlaps; ++i)
    for (size_t j = i + 1; j < gl.size(); ++j)
      if (gl[i].x < gl[j].x + gl[j].w && gl[j].x < gl[i].x + gl[i].w &&
          gl[i].y < gl[j].y + gl[j].h && gl[j].y < gl[i].y + gl[i].h) {
        out.overlaps = true;
        break;
      }
  return true;
}

// Returns true once the fill is laid out; a failed outline just leaves `rim` empty. When the key
// has no outline, `rim` is not touched.
bool GlyphAtlas::Layout(const draw::TextKey& key, Layer& fill, Layer* rim) {
  if (!Ok() || key.text.empty()) return false;
  const int px = std::clamp(key.pixelSize, 4, 400);
  Size* s = SizeFor(px);
  if (!s) return false;
  // A face that is bold itself is not smeared as well.
  const bool bold = key.bold && !boldByFace_;
  const int wrap = std::max(0, key.wrapWidth);
  Shaper shaper{*ft_, scratch_->runs};
  if (!LayOut(*s, shaper, key.text, bold, 0, wrap, key.align, fill)) return false;
  if (rim && key.outlinePx > 0) {
    const int outline = std::clamp(key.outlinePx, 0, 32);
    // Measured widths include the outline on both sides, so the limit grows as much and the lines
    // break where the fill's do: wrap 200 with outline 2 gives 204.
    const int rimWrap = wrap > 0 ? wrap + 2 * key.outlinePx : 0;
    if (!LayOut(*s, shaper, key.text, bold, outline, rimWrap, key.align, *rim)) *rim = Layer{};
  }
  return true;
}

// Reading the range resets it to empty, so the caller must upload these rows now; they are not
// reported again.
bool GlyphAtlas::TakeDirtyRows(size_t page, int* y0, int* y1) {
  Sheet& p = pages_[page];
  if (p.dirty1 <= p.dirty0) return false;
  *y0 = p.dirty0;
  *y1 = p.dirty1;
  p.dirty0 = kPageSize;
  p.dirty1 = 0;
  return true;
}

void GlyphAtlas::Clear() {
  imageIds_.clear();
  // A slot left filled would give an id into the emptied images_. Metrics refer to no page and
  // stay.
  std::fill(recentImages_.begin(), recentImages_.end(), Recent<uint32_t>{});
  images_.clear();
  pages_.clear();
  ++generation_;
}

void GlyphAtlas::CloseSizes() {
  Clear();
  metrics_.clear();
  // These slots point into metrics_, so they must be emptied along with it.
  std::fill(recentMetrics_.begin(), recentMetrics_.end(), Recent<const Metrics*>{});
  for (auto& [px, s] : sizes_) FT_Done_Size(s->size);
  sizes_.clear();
  // A new size may get a freed one's address; null makes SizeFor tell HarfBuzz again.
  ft_->active = nullptr;
}

}  // namespace desk
#endif
