// How a Text becomes a cache key, and the shortening with "…" both front ends use.
#include "draw/TextKey.h"

#include <gtest/gtest.h>

#include <map>

namespace draw {
namespace {

// A text cache whose pictures are 10 px per code point ("…" is one).
struct FakeCache {
  struct Image {
    int w = 0;
  };
  std::map<std::string, Image> made;
  const Image* Get(const TextKey& k) {
    if (k.text.empty()) return nullptr;
    int points = 0;
    for (unsigned char c : k.text) points += (c & 0xC0) != 0x80;
    return &(made[k.text] = Image{10 * points});
  }
};

TEST(TextKey, ShortenedKeepsTheLongestStartThatFitsWithTheEllipsis) {
  struct Case {
    std::string text;
    float width;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdef", 40, "abc…"},
      {"abcdef", 49.9f, "abc…"},
      {"abcdef", 60, "abcde…"},         // the caller shortens only what does not fit whole
      {"金币不足请稍后", 35, "金币…"},  // cut between code points, never inside one
      {"金币", 5, "…"},                 // nothing fits: the ellipsis alone
      {"a", 0, "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
    FakeCache cache;
    TextKey key;
    key.text = c.text;
    key.pixelSize = 20;
    const FakeCache::Image* im = Shortened(cache, key, c.width);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im, &cache.made.at(c.expected));
  }
}

TEST(TextKey, WrapsAtTheBoxUnlessTooNarrowOrShortenedAndOutlinesCarryTheirColour) {
  struct Case {
    float box;
    bool ellipsis, outline;
    int wrap, outlinePx;
    uint32_t rim;
  };
  const Case cases[] = {
      {300.7f, false, false, 300, 0, 0xFFFFFF},  // no outline: the rim colour stays default
      {27.9f, false, false, 0, 0, 0xFFFFFF},     // narrower than one character
      {300, true, false, 0, 0, 0xFFFFFF},        // shortened, never wrapped
      {300, false, true, 300, 2, 0x102030},      // 28 / 14
  };
  for (const Case& c : cases) {
    eng::Text t;
    t.text = "字";
    t.ellipsis = c.ellipsis;
    t.outline = c.outline;
    t.bold = true;
    t.align = eng::TextAlign::Right;
    const TextKey k = KeyFor(t, 28, c.box, Rgba8{0x10, 0x20, 0x30, 255});
    EXPECT_EQ(k.wrapWidth, c.wrap) << c.box;
    EXPECT_EQ(k.outlinePx, c.outlinePx) << c.box;
    EXPECT_EQ(k.outlineRgb, c.rim) << c.box;
    EXPECT_EQ(k.fillRgb, 0xFFFFFFu);
    EXPECT_TRUE(k.bold);
    EXPECT_EQ(k.align, eng::TextAlign::Right);
  }
  eng::Text small;
  small.outline = true;
  EXPECT_EQ(KeyFor(small, 5, 100, {}).outlinePx, 1);  // a rim is at least one pixel
}

TEST(TextKey, TextSitsAlignedAndCentredInHeight) {
  const PixelRect r{10, 20, 100, 50};
  const eng::Vec2 centre = TextOrigin(r, 40, 10, eng::TextAlign::Center);
  const eng::Vec2 left = TextOrigin(r, 40, 10, eng::TextAlign::Left);
  const eng::Vec2 right = TextOrigin(r, 40, 10, eng::TextAlign::Right);
  EXPECT_FLOAT_EQ(centre.x, 40);
  EXPECT_FLOAT_EQ(left.x, 10);
  EXPECT_FLOAT_EQ(right.x, 70);
  EXPECT_FLOAT_EQ(centre.y, 40);
  EXPECT_FLOAT_EQ(right.y, 40);
}

}  // namespace
}  // namespace draw
