#include "desktop/TextCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace desk {
namespace {

class TextCacheTest : public ::testing::Test {
 protected:
  TextCacheTest() {
    log.SetEcho(false);
    surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    device = std::make_unique<RenderDevice>(renderer);
  }
  ~TextCacheTest() override {
    device.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  static TextKey Key(const std::string& text, int size = 32) {
    TextKey k;
    k.text = text;
    k.pixelSize = size;
    return k;
  }
  eng::Log log;
  FontLibrary fonts{log};
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<RenderDevice> device;
};

TEST_F(TextCacheTest, FindsACjkFont) {
  ASSERT_TRUE(fonts.Ok()) << "no CJK font";
  TextCache cache(*device, fonts);
  const TextImage* im = cache.Get(Key("灵魂"));
  ASSERT_NE(im, nullptr);
  EXPECT_GT(im->w, 32);  // two full-width characters at 32 px
  EXPECT_EQ(cache.Get(Key("")), nullptr);
}

TEST_F(TextCacheTest, BrokenTextFromOutsideIsDrawnSafely) {
  // A stored name with broken UTF-8, control characters and a huge size must not crash.
  TextCache cache(*device, fonts);
  EXPECT_NE(cache.Get(Key("\xff\xfe名字\xc3")), nullptr);
  EXPECT_NE(cache.Get(Key(std::string("a\0b", 3) + "\t\r\x01")), nullptr);
  EXPECT_NE(cache.Get(Key("大", 100000)), nullptr);  // clamped to the largest font size
}

TEST_F(TextCacheTest, KeepsWhatIsUsedAndDropsWhatIsNot) {
  TextCache cache(*device, fonts, {.keepFrames = 3, .maxBytes = size_t(64) << 20});
  cache.Get(Key("每帧"));
  cache.Get(Key("一次"));
  for (int frame = 0; frame < 10; ++frame) {
    cache.EndFrame();
    cache.Get(Key("每帧"));  // used every frame
  }
  EXPECT_EQ(cache.GetStats().entries, 1u);
  EXPECT_EQ(cache.GetStats().renders, 2u);  // "每帧" was rendered once and reused
  EXPECT_EQ(cache.GetStats().evictions, 1u);

  // Unused for fewer than keepFrames frames: still there.
  cache.Get(Key("偶尔"));
  cache.EndFrame();
  cache.EndFrame();
  cache.Get(Key("偶尔"));
  EXPECT_EQ(cache.GetStats().renders, 3u);

  // Style is part of the key.
  TextKey bold = Key("每帧");
  bold.bold = true;
  cache.Get(bold);
  EXPECT_EQ(cache.GetStats().renders, 4u);
}

TEST_F(TextCacheTest, StaysWithinItsByteBudgetDroppingTheOldestFirst) {
  TextCache probe(*device, fonts);
  probe.Get(Key("新"));
  const size_t one = probe.GetStats().bytes;
  ASSERT_GT(one, 0u);

  TextCache cache(*device, fonts, {.keepFrames = 100, .maxBytes = one * 3});
  for (const char* t : {"旧", "中", "新", "最"}) {
    cache.Get(Key(t));
    cache.EndFrame();
  }
  EXPECT_LE(cache.GetStats().bytes, one * 3);
  const auto renders = cache.GetStats().renders;
  cache.Get(Key("最"));  // the newest are kept
  cache.Get(Key("新"));
  EXPECT_EQ(cache.GetStats().renders, renders);
  cache.Get(Key("旧"));  // the oldest went first
  EXPECT_EQ(cache.GetStats().renders, renders + 1);
}

// Glyphs beyond the atlas's page budget are packed into more pages while the frame lasts (every
// layout of the frame stays drawable), and the atlas is emptied with the layouts at the frame's
// end; a text asked for again is laid out again, from glyphs rasterised again.
TEST_F(TextCacheTest, AnAtlasOverItsPagesIsEmptiedBetweenFramesAndItsTextsComeBack) {
  TextCache cache(*device, fonts);
  std::vector<const TextImage*> made;
  std::vector<std::string> texts;
  for (uint32_t c = 0x4E00; cache.Atlas().Pages() <= GlyphAtlas::kMaxPages; ++c) {
    const char utf8[] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                         char(0x80 | (c & 0x3F)), 0};
    texts.emplace_back(utf8);
    made.push_back(cache.Get(Key(utf8, 300)));
    ASSERT_NE(made.back(), nullptr);
  }
  for (const TextImage* im : made) {  // every glyph named still lies in a page
    ASSERT_EQ(im->fill.glyphs.size(), 1u);
    const GlyphAtlas::Image& g = cache.Atlas().ImageOf(im->fill.glyphs[0].image);
    EXPECT_LT(size_t(g.page), cache.Atlas().Pages());
  }
  const int firstWidth = made.front()->w;  // the layouts go at the frame's end
  cache.EndFrame();
  EXPECT_EQ(cache.GetStats().atlasResets, 1u);
  EXPECT_EQ(cache.GetStats().entries, 0u);
  EXPECT_EQ(cache.Atlas().Pages(), 0u);
  EXPECT_EQ(cache.Atlas().GlyphCount(), 0u);

  const auto renders = cache.GetStats().renders;
  const TextImage* again = cache.Get(Key(texts.front(), 300));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(cache.GetStats().renders, renders + 1);
  EXPECT_EQ(cache.Atlas().GlyphCount(), 1u);
  EXPECT_EQ(again->w, firstWidth);
  cache.EndFrame();
  EXPECT_EQ(cache.GetStats().atlasResets, 1u);  // within its budget: kept
  EXPECT_EQ(cache.Atlas().GlyphCount(), 1u);
}

}  // namespace
}  // namespace desk
