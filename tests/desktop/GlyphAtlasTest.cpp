// Texts laid out from the glyph atlas against the font library's own wrapped rendering of the
// same text (the way every label was drawn before): the same box, and the same cover in every
// pixel, for the fill and for the outline.
#include "desktop/GlyphAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/FontLibrary.h"
#include "desktop/TextCache.h"

namespace desk {
namespace {

// The font library's picture of one layer: its size and the alpha of every pixel.
struct Reference {
  int w = 0, h = 0;
  std::vector<uint8_t> alpha;
};

bool Render(FontLibrary& fonts, const TextKey& key, int outline, Reference& out) {
  TTF_Font* font = fonts.Get(key.pixelSize, key.bold, outline);
  if (!font) return false;
  TTF_SetFontWrappedAlign(font, key.align == eng::TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                : key.align == eng::TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                     : TTF_WRAPPED_ALIGN_CENTER);
  const int wrap = std::max(0, key.wrapWidth);
  const int w = outline > 0 && wrap > 0 ? wrap + 2 * outline : wrap;
  SDL_Surface* s =
      TTF_RenderUTF8_Blended_Wrapped(font, key.text.c_str(), {255, 255, 255, 255}, Uint32(w));
  if (!s) return false;
  out.w = s->w;
  out.h = s->h;
  out.alpha.resize(size_t(s->w) * size_t(s->h));
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      out.alpha[size_t(y) * size_t(s->w) + size_t(x)] =
          Uint8(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x] >> 24);
  SDL_FreeSurface(s);
  return true;
}

// How many pixels of the layer differ from the reference, and by how much at most.
struct Difference {
  int pixels = 0, most = 0;
};
Difference Compare(const GlyphAtlas& atlas, const GlyphAtlas::Layer& layer, const Reference& ref) {
  std::vector<uint8_t> cover(size_t(layer.w) * size_t(layer.h));
  ComposeCover(atlas, layer, cover.data(), layer.w);
  Difference d;
  for (size_t i = 0; i < cover.size(); ++i) {
    const int e = std::abs(int(cover[i]) - int(ref.alpha[i]));
    d.pixels += e > 0;
    d.most = std::max(d.most, e);
  }
  return d;
}

class GlyphAtlasTest : public ::testing::Test {
 protected:
  GlyphAtlasTest() { log.SetEcho(false); }
  eng::Log log;
  FontLibrary fonts{log};
  GlyphAtlas atlas{log, fonts.File(), fonts.FaceIndex()};
};

TEST_F(GlyphAtlasTest, LaysOutEveryTextAsTheFontLibraryDrewIt) {
  ASSERT_TRUE(fonts.Ok() && atlas.Ok());
  struct Case {
    const char* text;
    int size, wrap, outline;
    bool bold;
    eng::TextAlign align;
  };
  using A = eng::TextAlign;
  const Case cases[] = {
      {"灵魂爆破", 40, 0, 0, false, A::Center},
      {"1.23^E45", 19, 0, 1, true, A::Center},  // a block's label in a small window
      {"123456", 62, 0, 4, true, A::Center},    // the score, overlapping outlines
      {"获得 250 金币，继续挑战下一关吧！", 30, 200, 2, false, A::Center},  // wrapped
      {"Tap to continue, then pick a card", 28, 180, 0, false, A::Left},
      {"Tap to continue, then pick a card", 28, 180, 0, false, A::Right},
      {"第一行\n第二行更长一些\n三", 26, 0, 0, false, A::Center},
      {"第一行\n第二行更长一些", 26, 300, 2, true, A::Right},
      {"一行\n", 26, 0, 2, false, A::Center},  // one line, ended by its newline
      {"一行\n", 26, 300, 0, false, A::Left},
      {"超长的一个词没有空格可以断开所以在中间断开", 24, 150, 1, false, A::Center},
      {"AVAWAy fi ffl", 36, 0, 0, false, A::Left},  // kerning and ligatures, if the font has them
      {"…", 20, 0, 1, false, A::Center},
      {" ", 20, 0, 0, false, A::Center},
      {"x", 3, 0, 0, false, A::Center},
      {"\xff\xfe名字\xc3", 30, 0, 0, false, A::Center},  // broken UTF-8
      {"大", 100000, 0, 2, true, A::Center},             // clamped to the largest size
      {"开始游戏", 48, 400, 3, true, A::Center},         // one line in a wider box
      {"0.00^E0", 36, 300, 2, true, A::Left},
      {"天赋", 40, 200, 2, false, A::Right},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Wrapped lines of every parity, centred and to the right.
  for (const char* text :
       {"获得 250 金币，继续挑战下一关吧！", "Tap to continue, then pick a card"})
    for (int wrap = 100; wrap <= 260; wrap += 13)
      for (A align : {A::Center, A::Right})
        all.push_back({text, 20 + wrap % 9, wrap, wrap % 3, wrap % 2 == 0, align});
  for (const Case& c : all) {
    TextKey key;
    key.text = c.text;
    key.pixelSize = c.size;
    key.wrapWidth = c.wrap;
    key.outlinePx = c.outline;
    key.bold = c.bold;
    key.align = c.align;
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.size) + " wrap " +
                 std::to_string(c.wrap) + " outline " + std::to_string(c.outline));
    GlyphAtlas::Layer fill, rim;
    ASSERT_TRUE(atlas.Layout(key, fill, &rim));
    Reference ref;
    ASSERT_TRUE(Render(fonts, key, 0, ref));
    ASSERT_EQ(fill.w, ref.w);
    ASSERT_EQ(fill.h, ref.h);
    const Difference d = Compare(atlas, fill, ref);
    EXPECT_EQ(d.pixels, 0) << "most " << d.most;
    if (c.outline > 0) {
      Reference rr;
      ASSERT_TRUE(Render(fonts, key, std::min(c.outline, 32), rr));
      ASSERT_EQ(rim.w, rr.w);
      ASSERT_EQ(rim.h, rr.h);
      const Difference e = Compare(atlas, rim, rr);
      EXPECT_EQ(e.pixels, 0) << "outline, most " << e.most;
    }
  }
}

// Emptying the atlas (over its budget) or closing its sizes (a new scene) forgets every glyph:
// the texts laid out after it are drawn from their own glyphs again, not from ones looked up
// before.
TEST_F(GlyphAtlasTest, LaysOutTheSameAfterTheAtlasIsEmptied) {
  ASSERT_TRUE(fonts.Ok() && atlas.Ok());
  TextKey key;
  key.text = "1.23^E45";
  key.pixelSize = 19;
  key.outlinePx = 1;
  key.bold = true;
  TextKey other = key;
  other.text = "灵魂爆破 9876";
  Reference ref, rimRef;
  ASSERT_TRUE(Render(fonts, key, 0, ref));
  ASSERT_TRUE(Render(fonts, key, 1, rimRef));
  for (const char* step : {"cleared", "sizes closed"}) {
    SCOPED_TRACE(step);
    GlyphAtlas::Layer fill, rim;
    ASSERT_TRUE(atlas.Layout(key, fill, &rim));
    if (std::string(step) == "cleared")
      atlas.Clear();
    else
      atlas.CloseSizes();
    ASSERT_TRUE(atlas.Layout(other, fill, &rim));  // other glyphs take the freed places first
    ASSERT_TRUE(atlas.Layout(key, fill, &rim));
    ASSERT_EQ(fill.w, ref.w);
    ASSERT_EQ(fill.h, ref.h);
    EXPECT_EQ(Compare(atlas, fill, ref).pixels, 0);
    ASSERT_EQ(rim.w, rimRef.w);
    ASSERT_EQ(rim.h, rimRef.h);
    EXPECT_EQ(Compare(atlas, rim, rimRef).pixels, 0);
  }
}

}  // namespace
}  // namespace desk
