#include "desktop/Renderer.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "desktop/OffscreenView.h"
#include "platform/ui.h"
#include "support/TempDir.h"

namespace desk {
namespace {

struct Rgb {
  int r, g, b;
};

// A runtime drawn offscreen at half size (540 × 960 pixels for 1080 × 1920 units).
class RendererTest : public ::testing::Test {
 protected:
  RendererTest() : rt(Config()), view(rt.Logger(), 540, 960) {
    rt.Logger().SetEcho(false);
    rt.RegisterScene("T", [this](eng::Runtime& r) {
      canvas = &r.CreateRoot("Canvas");
      canvas->SetAnchoredPosition({540, 960});
      canvas->SetSize({1080, 1920});
    });
    rt.LoadSceneNow("T");
  }
  static eng::RuntimeConfig Config() {
    eng::RuntimeConfig c;
    c.assetsDir = AssetsDir();
    return c;
  }
  // One folder per process (ctest runs the cases of this suite in parallel processes), made by
  // SetUpTestSuite and removed by TearDownTestSuite.
  static inline std::unique_ptr<TempDir> assets;
  static std::string AssetsDir() { return assets->str(); }
  static void SetUpTestSuite() {
    assets = std::make_unique<TempDir>();
    // One white 8 × 8 picture, to see the tint.
    std::filesystem::create_directories(AssetsDir() + "/Pic");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFFFFFFFFu);
    IMG_SavePNG(s, (AssetsDir() + "/Pic/White.png").c_str());
    // 12 × 12: a red rim 4 pixels wide around a green middle, to see nine-slicing.
    SDL_FillRect(s, nullptr, 0xFFFF0000u);
    SDL_Surface* framed = SDL_CreateRGBSurfaceWithFormat(0, 12, 12, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(framed, nullptr, 0xFFFF0000u);
    SDL_Rect middle{4, 4, 4, 4};
    SDL_FillRect(framed, &middle, 0xFF00FF00u);
    IMG_SavePNG(framed, (AssetsDir() + "/Pic/Framed.png").c_str());
    // White at half cover: what lies below shows through.
    SDL_FillRect(s, nullptr, 0x80FFFFFFu);
    IMG_SavePNG(s, (AssetsDir() + "/Pic/HalfWhite.png").c_str());
    SDL_FreeSurface(framed);
    SDL_FreeSurface(s);
    // 1600 × 1600 of stripes, more than a megabyte at half size: a render thread makes its
    // texture before the frame's end.
    SDL_Surface* big = SDL_CreateRGBSurfaceWithFormat(0, 1600, 1600, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 1600; ++y) {
      SDL_Rect row{0, y, 1600, 1};
      SDL_FillRect(big, &row, 0xFF000000u | Uint32(y % 256) << 16 | Uint32((3 * y) % 256));
    }
    IMG_SavePNG(big, (AssetsDir() + "/Pic/Big.png").c_str());
    SDL_FreeSurface(big);
  }
  static void TearDownTestSuite() { assets.reset(); }

  eng::GameObject& Box(eng::GameObject& parent, eng::Vec2 worldCentre, eng::Vec2 size,
                       eng::Color c) {
    eng::GameObject& o = parent.AddChild("Box");
    o.SetSize(size);
    o.SetWorldPosition({worldCentre.x, worldCentre.y, 0});
    o.Add<eng::Image>().color = c;
    return o;
  }
  Rgb At(eng::Vec2 layout) {
    eng::Vec2 p = view.Mapping(rt).ToPixels(layout);
    SDL_Surface* s = view.Surface();
    Uint32 v = static_cast<Uint32*>(s->pixels)[int(p.y) * (s->pitch / 4) + int(p.x)];
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
  }
  // Pixels in a layout rectangle brighter than `level` on every channel.
  int BrightPixels(eng::Vec2 centre, eng::Vec2 size, int level) {
    int n = 0;
    for (float y = centre.y - size.y / 2; y < centre.y + size.y / 2; y += 2)
      for (float x = centre.x - size.x / 2; x < centre.x + size.x / 2; x += 2) {
        Rgb c = At({x, y});
        n += c.r > level && c.g > level && c.b > level;
      }
    return n;
  }
  void Draw() { view.Draw(rt); }

  eng::Runtime rt;
  OffscreenView view;
  eng::GameObject* canvas = nullptr;
};

// The largest difference of any colour channel between earlier pixels and a surface's now,
// and how many pixels differ at all.
struct PixelDiff {
  int worst = 0, differ = 0;
};
PixelDiff Compare(const std::vector<Uint32>& before, const SDL_Surface* s) {
  PixelDiff out;
  const auto* now = static_cast<const Uint32*>(s->pixels);
  for (size_t i = 0; i < before.size(); ++i) {
    int d = 0;
    for (int shift : {0, 8, 16})
      d = std::max(d, std::abs(int((before[i] >> shift) & 0xFF) - int((now[i] >> shift) & 0xFF)));
    out.worst = std::max(out.worst, d);
    out.differ += d > 0;
  }
  return out;
}

bool Near(Rgb a, Rgb b, int tol = 6) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

TEST_F(RendererTest, DrawsRectanglesWhereTheyAreWithYUp) {
  ASSERT_TRUE(view.Ok());
  Box(*canvas, {200, 1700}, {200, 200}, {1, 0, 0, 1});  // near the top-left
  Box(*canvas, {880, 200}, {200, 200}, {0, 0, 1, 1});   // near the bottom-right
  Draw();
  EXPECT_TRUE(Near(At({200, 1700}), {255, 0, 0}));
  EXPECT_TRUE(Near(At({880, 200}), {0, 0, 255}));
  Rgb empty = At({880, 1700});
  EXPECT_FALSE(Near(empty, {255, 0, 0}));
  EXPECT_FALSE(Near(empty, {0, 0, 255}));
}

TEST_F(RendererTest, TheGameShakeMovesThePictureOnlyInTheFrameThatWroteIt) {
  Box(*canvas, {540, 960}, {200, 200}, {1, 0, 0, 1});
  eng::ViewShake& shake = rt.Shared<eng::ViewShake>();
  shake.offset = {150, 0};
  shake.frame = rt.FrameCount();
  Draw();
  EXPECT_TRUE(Near(At({540 + 150 + 60, 960}), {255, 0, 0})) << "pushed right";
  EXPECT_FALSE(Near(At({540 - 60, 960}), {255, 0, 0}));
  rt.Step(1.0f / 60);  // nobody wrote it in this frame
  Draw();
  EXPECT_TRUE(Near(At({540 - 60, 960}), {255, 0, 0})) << "back in place";
}

TEST_F(RendererTest, HierarchyOrderInactiveAndDestroyed) {
  Box(*canvas, {540, 960}, {400, 400}, {1, 0, 0, 1});
  Box(*canvas, {540, 960}, {200, 200}, {0, 1, 0, 1});  // later sibling: on top
  eng::GameObject& hidden = Box(*canvas, {200, 300}, {200, 200}, {0, 0, 1, 1});
  Box(hidden, {200, 300}, {100, 100}, {1, 1, 0, 1});  // inside an inactive parent
  hidden.SetActive(false);
  eng::GameObject& dead = Box(*canvas, {880, 300}, {200, 200}, {1, 0, 1, 1});
  rt.Destroy(dead);
  Box(rt.Overlay(), {540 + 150, 960}, {100, 100}, {1, 1, 1, 1});  // overlay above the scene
  Draw();
  EXPECT_TRUE(Near(At({540 - 150, 960}), {255, 0, 0}));
  EXPECT_TRUE(Near(At({540, 960}), {0, 255, 0}));
  EXPECT_TRUE(Near(At({540 + 150, 960}), {255, 255, 255}));
  Rgb background = At({540, 1800});
  EXPECT_TRUE(Near(At({200, 300}), background));
  EXPECT_TRUE(Near(At({880, 300}), background));
}

TEST_F(RendererTest, ScrollViewClipsItsContent) {
  eng::GameObject& v = Box(*canvas, {540, 960}, {400, 400}, {0, 0, 0, 1});
  eng::GameObject& content = Box(v, {540, 960}, {400, 1200}, {0, 1, 0, 1});
  v.Add<eng::ScrollView>().content = &content;
  Draw();
  EXPECT_TRUE(Near(At({540, 960}), {0, 255, 0}));
  EXPECT_FALSE(Near(At({540, 960 + 300}), {0, 255, 0}));  // content beyond the viewport
  EXPECT_FALSE(Near(At({540, 960 - 300}), {0, 255, 0}));
}

TEST_F(RendererTest, ButtonsLookPressedAndDisabled) {
  eng::GameObject& normal = Box(*canvas, {200, 960}, {200, 200}, {1, 0.2f, 0.2f, 1});
  normal.Add<eng::Button>();
  eng::GameObject& pressed = Box(*canvas, {540, 960}, {200, 200}, {1, 0.2f, 0.2f, 1});
  pressed.Add<eng::Button>().pressed = true;
  eng::GameObject& disabled = Box(*canvas, {880, 960}, {200, 200}, {1, 0.2f, 0.2f, 1});
  disabled.Add<eng::Button>().interactable = false;
  Draw();
  Rgb n = At({200, 960}), p = At({540, 960}), d = At({880, 960});
  EXPECT_TRUE(Near(n, {255, 51, 51}));
  EXPECT_LT(p.r, n.r - 30);            // darker
  EXPECT_LT(std::abs(d.r - d.g), 60);  // grey: the red is mostly gone
  // Pressed also shrinks: the very edge of its rectangle shows what lies below.
  EXPECT_FALSE(Near(At({540 - 97, 960}), p));
  EXPECT_TRUE(Near(At({200 - 97, 960}), n));
}

TEST_F(RendererTest, TextsAreDrawnInTheirColourAndReusedWhileUnchanged) {
  eng::GameObject& label = Box(*canvas, {540, 960}, {800, 200}, {0, 0, 0, 1});
  auto& t = label.Add<eng::Text>();
  t.text = "灵魂爆破 12345";
  t.fontSize = 80;
  t.color = {1, 1, 1, 1};
  Draw();
  EXPECT_GT(BrightPixels({540, 960}, {800, 200}, 200), 150);
  const auto renders = view.Drawer().Texts().GetStats().renders;

  t.color = {1, 0, 0, 1};  // a colour change reuses the texture
  Draw();
  EXPECT_EQ(view.Drawer().Texts().GetStats().renders, renders);
  EXPECT_EQ(BrightPixels({540, 960}, {800, 200}, 200), 0);

  t.text = "灵魂爆破 12346";  // a new text is rendered once, then reused
  Draw();
  Draw();
  EXPECT_EQ(view.Drawer().Texts().GetStats().renders, renders + 1);
}

// The rim is rendered in its colour (kept with the cached text): a new rim colour shows at once.
TEST_F(RendererTest, AnOutlineTakesItsRimColour) {
  eng::GameObject& label = Box(*canvas, {540, 960}, {800, 200}, {0, 0, 0, 1});
  auto& t = label.Add<eng::Text>();
  t.text = "灵魂爆破 12345";
  t.fontSize = 80;
  t.color = {0, 0, 0, 1};
  t.outline = true;
  auto rimPixels = [&](Rgb want) {
    int n = 0;
    for (float y = 860; y < 1060; y += 2)
      for (float x = 140; x < 940; x += 2) n += Near(At({x, y}), want, 40);
    return n;
  };
  t.outlineColor = {0, 1, 0, 1};
  Draw();
  EXPECT_GT(rimPixels({0, 255, 0}), 50);
  EXPECT_EQ(rimPixels({255, 0, 0}), 0);
  t.outlineColor = {1, 0, 0, 1};
  Draw();
  EXPECT_EQ(rimPixels({0, 255, 0}), 0);
  EXPECT_GT(rimPixels({255, 0, 0}), 50);
}

// Fills are written straight into the offscreen surface; drawn through SDL alone (DrawInto
// nullptr) every pixel must come out the same, to within SDL's own rounding of a blend.
TEST_F(RendererTest, FillsIntoThePixelsMatchSdlsOwnDrawing) {
  struct Case {
    const char* name;
    eng::Color background;  // the canvas's own fill; alpha 0: none (the screen colour shows)
    eng::Vec2 backgroundSize;
  };
  const Case cases[] = {
      {"no background", {0, 0, 0, 0}, {1080, 1920}},
      {"an opaque background over the screen", {0.2f, 0.3f, 0.4f, 1}, {1080, 1920}},
      {"a background narrower than the screen", {0.2f, 0.3f, 0.4f, 1}, {1076, 1920}},
      {"a translucent background", {0.2f, 0.3f, 0.4f, 0.5f}, {1080, 1920}}};
  const eng::Sprite* half = rt.LoadSprite("Pic/HalfWhite");
  ASSERT_NE(half, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas->SetSize(c.backgroundSize);
    if (c.background.a > 0) {
      eng::Image* img = canvas->Get<eng::Image>();
      (img ? *img : canvas->Add<eng::Image>()).color = c.background;
    }
    // Rounded boxes: opaque, translucent, a radius wider than the box allows, one over the
    // window's edge, one pressed (fractional place), one disabled, and one clipped by a list.
    auto rounded = [&](eng::GameObject& parent, eng::Vec2 at, eng::Vec2 size, eng::Color col,
                       float radius) -> eng::GameObject& {
      eng::GameObject& o = Box(parent, at, size, col);
      o.Get<eng::Image>()->cornerRadius = radius;
      return o;
    };
    std::vector<eng::GameObject*> made;
    made.push_back(&rounded(*canvas, {200, 1700}, {300, 200}, {1, 0.4f, 0.2f, 1}, 36));
    made.push_back(&rounded(*canvas, {250, 1650}, {300, 200}, {0.2f, 0.6f, 1, 0.5f}, 50));
    made.push_back(&rounded(*canvas, {800, 1600}, {120, 80}, {1, 1, 1, 1}, 200));
    made.push_back(&rounded(*canvas, {20, 1200}, {200, 200}, {0.9f, 0.9f, 0.1f, 1}, 60));
    eng::GameObject& pressed = rounded(*canvas, {700, 1200}, {300, 120}, {0.3f, 0.8f, 0.3f, 1}, 30);
    pressed.Add<eng::Button>().pressed = true;
    made.push_back(&pressed);
    eng::GameObject& off = rounded(*canvas, {300, 900}, {300, 120}, {1, 0.3f, 0.3f, 1}, 30);
    off.Add<eng::Button>().interactable = false;
    made.push_back(&off);
    eng::GameObject& list = rounded(*canvas, {540, 500}, {800, 300}, {0, 0, 0, 0.3f}, 20);
    eng::GameObject& content = Box(list, {540, 500}, {800, 900}, {0, 0, 0, 0});
    list.Add<eng::ScrollView>().content = &content;
    for (int i = 0; i < 5; ++i)
      rounded(content, {540, 260 + 120.0f * i}, {700, 100}, {0.9f, 0.8f, 0.6f, 1}, 24);
    made.push_back(&list);
    eng::GameObject& pic = Box(*canvas, {800, 900}, {200, 200}, {1, 1, 1, 1});
    pic.Get<eng::Image>()->sprite = half;
    made.push_back(&pic);

    view.Drawer().DrawInto(view.Surface());
    Draw();
    SDL_Surface* s = view.Surface();
    std::vector<Uint32> direct(static_cast<Uint32*>(s->pixels),
                               static_cast<Uint32*>(s->pixels) + s->h * s->pitch / 4);
    // Through SDL, piece by piece; then each rounded rectangle as one call of triangles.
    for (bool batched : {false, true}) {
      view.Drawer().DrawInto(nullptr);
      view.Drawer().BatchShapes(batched);
      Draw();
      const PixelDiff diff = Compare(direct, s);
      EXPECT_LE(diff.worst, 2) << (batched ? "batched: " : "") << diff.differ << " pixels differ";
    }
    view.Drawer().BatchShapes(false);
    // The half-covered picture lets the background (or the screen) through: not plain white.
    EXPECT_FALSE(Near(At({800, 900}), {255, 255, 255}, 20));
    for (eng::GameObject* o : made) rt.Destroy(*o);
    rt.Step(1.0f / 60);
  }
}

// Texts are blended into the offscreen pixels straight from the glyph atlas, with SDL's own blend
// arithmetic; copied by SDL as pictures composed from the atlas (DrawInto nullptr), every pixel
// must come out the same.
TEST_F(RendererTest, TextsFromTheAtlasMatchTheirPicturesCopiedBySdl) {
  eng::GameObject& back = Box(*canvas, {540, 960}, {1080, 1920}, {0.3f, 0.5f, 0.8f, 1});
  struct Label {
    const char* text;
    eng::Vec2 at, size;
    int fontSize;
    eng::Color color;
    bool outline, bold;
    eng::TextAlign align;
  };
  using A = eng::TextAlign;
  const Label labels[] = {
      {"灵魂爆破 12345", {540, 1700}, {900, 160}, 80, {1, 1, 1, 1}, false, false, A::Center},
      {"123456", {540, 1500}, {600, 150}, 90, {1, 0.9f, 0.2f, 1}, true, true, A::Center},
      {"5.00^E2", {301.3f, 1300.7f}, {400, 100}, 45, {1, 1, 1, 1}, true, true, A::Left},
      {"获得 250 金币，继续挑战下一关吧！",
       {540, 1050},
       {420, 300},
       44,
       {0.1f, 0.1f, 0.1f, 0.6f},
       false,
       false,
       A::Center},
      {"右对齐的一行字", {540, 800}, {700, 100}, 40, {1, 1, 1, 0.5f}, true, false, A::Right},
      {"超出窗口的边", {40, 600}, {500, 100}, 50, {1, 1, 1, 1}, true, false, A::Left},
  };
  for (const Label& l : labels) {
    eng::GameObject& o = back.AddChild("Label");
    o.SetSize(l.size);
    o.SetWorldPosition({l.at.x, l.at.y, 0});
    eng::Text& t = o.Add<eng::Text>();
    t.text = l.text;
    t.fontSize = l.fontSize;
    t.color = l.color;
    t.outline = l.outline;
    t.outlineColor = {0.1f, 0.05f, 0.3f, 1};
    t.bold = l.bold;
    t.align = l.align;
  }
  // Labels clipped by a list.
  eng::GameObject& list = Box(back, {540, 300}, {800, 200}, {0, 0, 0, 0.3f});
  eng::GameObject& content = Box(list, {540, 300}, {800, 600}, {0, 0, 0, 0});
  list.Add<eng::ScrollView>().content = &content;
  for (int i = 0; i < 4; ++i) {
    eng::GameObject& row = content.AddChild("Row");
    row.SetSize({700, 90});
    row.SetWorldPosition({540, 150 + 100.0f * float(i), 0});
    eng::Text& t = row.Add<eng::Text>();
    t.text = "第 " + std::to_string(i + 1) + " 行";
    t.fontSize = 60;
    t.outline = i % 2 == 1;
  }
  view.Drawer().DrawInto(view.Surface());
  Draw();
  SDL_Surface* s = view.Surface();
  const std::vector<Uint32> direct(static_cast<Uint32*>(s->pixels),
                                   static_cast<Uint32*>(s->pixels) + s->h * s->pitch / 4);
  EXPECT_GT(BrightPixels({540, 1700}, {900, 160}, 200), 150) << "the texts are drawn";
  view.Drawer().DrawInto(nullptr);
  Draw();
  const PixelDiff diff = Compare(direct, s);
  EXPECT_EQ(diff.differ, 0) << "most " << diff.worst;
  view.Drawer().DrawInto(view.Surface());
}

TEST_F(RendererTest, SpritesAreTintedAndAMissingFileIsAPlainRectangle) {
  const eng::Sprite* white = rt.LoadSprite("Pic/White");
  ASSERT_NE(white, nullptr);
  eng::GameObject& a = Box(*canvas, {300, 960}, {200, 200}, {0, 1, 0, 1});
  a.Get<eng::Image>()->sprite = white;
  eng::Sprite missing{"Pic/Missing", AssetsDir() + "/Pic/Missing.png", 8, 8};
  eng::GameObject& b = Box(*canvas, {780, 960}, {200, 200}, {0, 0, 1, 1});
  b.Get<eng::Image>()->sprite = &missing;
  Draw();
  EXPECT_TRUE(Near(At({300, 960}), {0, 255, 0}));
  EXPECT_TRUE(Near(At({780, 960}), {0, 0, 255}));
  EXPECT_TRUE(rt.Logger().Contains("Missing.png"));
}

TEST_F(RendererTest, APictureNotDrawnForSecondsIsReleasedAndLoadedAgainWhenShown) {
  const eng::Sprite* white = rt.LoadSprite("Pic/White");
  ASSERT_NE(white, nullptr);
  eng::GameObject& a = Box(*canvas, {300, 960}, {200, 200}, {0, 1, 0, 1});
  a.Get<eng::Image>()->sprite = white;
  Draw();
  EXPECT_EQ(view.Drawer().LoadedPictures(), 1u);
  a.SetActive(false);  // its screen has left
  for (int i = 0; i < 200; ++i) Draw();
  EXPECT_EQ(view.Drawer().LoadedPictures(), 1u) << "kept for a short while";
  for (int i = 0; i < 200; ++i) Draw();
  EXPECT_EQ(view.Drawer().LoadedPictures(), 0u) << "released";
  a.SetActive(true);
  Draw();
  EXPECT_EQ(view.Drawer().LoadedPictures(), 1u);
  EXPECT_TRUE(Near(At({300, 960}), {0, 255, 0})) << "drawn as before";
}

TEST_F(RendererTest, ANewSceneReleasesThePicturesTextsAndFontFacesOfTheOneThatLeft) {
  rt.RegisterScene("Next", [](eng::Runtime& r) {
    eng::GameObject& c = r.CreateRoot("Canvas");
    c.SetAnchoredPosition({540, 960});
    c.SetSize({1080, 1920});
    eng::GameObject& label = c.AddChild("Label");
    label.SetSize({800, 200});
    label.SetWorldPosition({540, 960, 0});
    eng::Text& t = label.Add<eng::Text>();
    t.text = "下一页";
    t.fontSize = 60;
    t.color = {1, 1, 1, 1};
  });
  eng::GameObject& a = Box(*canvas, {300, 960}, {200, 200}, {0, 1, 0, 1});
  a.Get<eng::Image>()->sprite = rt.LoadSprite("Pic/White");
  for (int size : {40, 48, 56}) {
    eng::GameObject& label = canvas->AddChild("Label");
    label.SetSize({800, 100});
    label.SetWorldPosition({540, 400.0f + 4 * float(size), 0});
    eng::Text& t = label.Add<eng::Text>();
    t.text = "灵魂";
    t.fontSize = size;
    t.outline = true;
  }
  Draw();
  ASSERT_EQ(view.Drawer().LoadedPictures(), 1u);
  EXPECT_EQ(view.Drawer().Texts().GetStats().entries, 3u);
  EXPECT_EQ(view.Drawer().Texts().OpenFaces(), 3u);  // three sizes of the one face
  const size_t glyphs = view.Drawer().Texts().Atlas().GlyphCount();
  EXPECT_EQ(glyphs, 12u);  // two characters at three sizes, each filled and outlined

  rt.LoadSceneNow("Next");
  Draw();
  EXPECT_EQ(view.Drawer().LoadedPictures(), 0u);
  EXPECT_EQ(view.Drawer().Texts().GetStats().entries, 1u);
  EXPECT_EQ(view.Drawer().Texts().OpenFaces(), 1u);
  EXPECT_EQ(view.Drawer().Texts().Atlas().GlyphCount(), 3u);  // only the new scene's
  EXPECT_GT(BrightPixels({540, 960}, {800, 200}, 200), 100) << "the new scene's text is drawn";
}

TEST_F(RendererTest, NineSliceKeepsTheRimAndPreserveAspectKeepsTheShape) {
  const eng::Sprite* framed = rt.LoadSprite("Pic/Framed");
  ASSERT_NE(framed, nullptr);
  eng::GameObject& sliced = Box(*canvas, {540, 1400}, {600, 200}, {1, 1, 1, 1});
  sliced.Get<eng::Image>()->sprite = framed;
  sliced.Get<eng::Image>()->sliceBorder = 4;
  eng::GameObject& stretched = Box(*canvas, {540, 1000}, {600, 200}, {1, 1, 1, 1});
  stretched.Get<eng::Image>()->sprite = framed;
  eng::GameObject& kept = Box(*canvas, {540, 500}, {600, 200}, {1, 1, 1, 1});
  kept.Get<eng::Image>()->sprite = framed;
  kept.Get<eng::Image>()->preserveAspect = true;
  Draw();
  // 40 units inside the left edge: the rim is 4 units when sliced, 200 when stretched.
  EXPECT_TRUE(Near(At({240 + 40, 1400}), {0, 255, 0}, 40));
  EXPECT_TRUE(Near(At({240 + 40, 1000}), {255, 0, 0}, 40));
  EXPECT_TRUE(Near(At({240 + 1, 1400}), {255, 0, 0}, 60));
  // Kept square: 200 × 200 in the middle, nothing of it 150 units beside it.
  EXPECT_TRUE(Near(At({540, 500}), {0, 255, 0}, 40));
  Rgb beside = At({540 - 150, 500});
  EXPECT_FALSE(Near(beside, {255, 0, 0}, 60));
  EXPECT_FALSE(Near(beside, {0, 255, 0}, 60));
}

TEST_F(RendererTest, DisabledButtonsAreOpaque) {
  // A disabled white button over blue: grey, with nothing of the blue showing through.
  Box(*canvas, {540, 960}, {400, 400}, {0, 0, 1, 1});
  Box(*canvas, {540, 960}, {200, 200}, {1, 1, 1, 1}).Add<eng::Button>().interactable = false;
  Draw();
  Rgb d = At({540, 960});
  EXPECT_GT(d.r, 100);
  EXPECT_LE(std::abs(d.b - d.r), 4) << d.r << " " << d.g << " " << d.b;
}

TEST_F(RendererTest, ADisabledPictureButtonIsGreyNotJustDarker) {
  // A tint cannot take the colour out of a picture: the green middle must turn grey.
  const eng::Sprite* framed = rt.LoadSprite("Pic/Framed");
  ASSERT_NE(framed, nullptr);
  eng::GameObject& b = Box(*canvas, {540, 960}, {600, 600}, {1, 1, 1, 1});
  b.Get<eng::Image>()->sprite = framed;
  b.Get<eng::Image>()->sliceBorder = 4;
  b.Add<eng::Button>().interactable = false;
  Draw();
  Rgb d = At({540, 960});
  EXPECT_GT(d.g, 60);
  EXPECT_LE(std::abs(d.g - d.r), 12) << d.r << " " << d.g << " " << d.b;
  EXPECT_LE(std::abs(d.g - d.b), 12) << d.r << " " << d.g << " " << d.b;
}

TEST_F(RendererTest, PressedNineSliceHasNoSeams) {
  // Pressed buttons draw at fractional places: the nine pieces must still meet.
  const eng::Sprite* framed = rt.LoadSprite("Pic/Framed");
  ASSERT_NE(framed, nullptr);
  Box(*canvas, {540, 960}, {900, 500}, {0, 0, 1, 1});
  for (float x : {333.3f, 541.7f, 750.1f}) {
    eng::GameObject& b = Box(*canvas, {x, 960.3f}, {181.7f, 301.3f}, {1, 1, 1, 1});
    b.Get<eng::Image>()->sprite = framed;
    b.Get<eng::Image>()->sliceBorder = 4;
    b.Add<eng::Button>().pressed = true;
  }
  Draw();
  SDL_Surface* s = view.Surface();
  for (float x : {333.3f, 541.7f, 750.1f}) {
    // Every pixel well inside the shrunken button is the picture's, never the blue below.
    eng::Vec2 lo = view.Mapping(rt).ToPixels({x - 70, 960.3f - 120});
    eng::Vec2 hi = view.Mapping(rt).ToPixels({x + 70, 960.3f + 120});
    int blue = 0;
    for (int py = int(std::min(lo.y, hi.y)); py <= int(std::max(lo.y, hi.y)); ++py)
      for (int px = int(lo.x); px <= int(hi.x); ++px) {
        Uint32 v = static_cast<Uint32*>(s->pixels)[py * (s->pitch / 4) + px];
        blue += (v & 0xFF) > 128 && ((v >> 8) & 0xFF) < 100 && ((v >> 16) & 0xFF) < 100;
      }
    EXPECT_EQ(blue, 0) << "seam in the button at " << x;
  }
}

TEST_F(RendererTest, PresentationFadesAndScalesItsTree) {
  eng::GameObject& hidden = Box(*canvas, {300, 960}, {200, 200}, {1, 1, 1, 1});
  Box(hidden, {300, 960}, {100, 100}, {1, 1, 1, 1});
  hidden.Add<eng::Presentation>().alpha = 0;
  eng::GameObject& small = Box(*canvas, {780, 960}, {200, 200}, {1, 1, 1, 1});
  small.Add<eng::Presentation>().scale = 0.5f;
  Draw();
  EXPECT_EQ(BrightPixels({300, 960}, {200, 200}, 200), 0);
  EXPECT_TRUE(Near(At({780, 960}), {255, 255, 255}));
  EXPECT_FALSE(Near(At({780 - 80, 960}), {255, 255, 255}));  // outside the half-size box
}

TEST_F(RendererTest, AClosedPanelPopsOutForAMomentAndKeepsNoObjects) {
  // A dim layer holding a white panel that pops out, and a plain white box beside it.
  const Rgb screen{24, 28, 44};
  eng::GameObject& dim = Box(*canvas, {540, 960}, {1080, 1920}, {0, 0, 0, 0.5f});
  eng::GameObject& panel = Box(dim, {400, 960}, {400, 400}, {1, 1, 1, 1});
  panel.Add<eng::Presentation>().popOut = true;
  eng::GameObject& plain = Box(*canvas, {900, 400}, {200, 200}, {1, 1, 1, 1});
  rt.Step(1.0f / 60);
  Draw();  // the renderer hooks the runtime when it first draws it
  ASSERT_TRUE(Near(At({400, 960}), {255, 255, 255}));
  const eng::ObjectId dimId = dim.Id(), panelId = panel.Id(), plainId = plain.Id();

  rt.Destroy(dim);
  rt.Destroy(plain);
  EXPECT_FALSE(panel.IsAlive());  // the game sees it closed at once
  std::vector<int> centre;
  for (int f = 0; f < 6; ++f) {  // 0.1 s
    rt.Step(1.0f / 60);
    Draw();
    centre.push_back(At({400, 960}).r);
    EXPECT_LT(At({900, 400}).r, 40) << "an unmarked tree leaves at once, frame " << f;
  }
  EXPECT_EQ(rt.Find(panelId), nullptr);
  EXPECT_EQ(view.Drawer().ClosingCount(), 2u);  // the panel, and the dim layer around it
  // Fading: each frame darker, still above the plain screen after 0.1 s.
  for (size_t i = 1; i < centre.size(); ++i) EXPECT_LT(centre[i], centre[i - 1]);
  EXPECT_GT(centre.back(), screen.r + 30);
  // Shrinking: the panel's corner is already uncovered, and the dim layer is still fading.
  EXPECT_LT(At({400 - 195, 960 + 195}).r, 40);
  EXPECT_LT(At({900, 1700}).r, screen.r);

  for (int f = 0; f < 6; ++f) rt.Step(1.0f / 60);  // 0.2 s in all, drawn seldom
  Draw();
  EXPECT_TRUE(Near(At({400, 960}), screen));
  EXPECT_TRUE(Near(At({900, 1700}), screen));
  EXPECT_EQ(view.Drawer().ClosingCount(), 0u);
  // Nothing held the closed objects: new objects take exactly their freed slots.
  std::set<uint32_t> freed{dimId.index, panelId.index, plainId.index}, taken;
  for (int k = 0; k < 3; ++k) taken.insert(canvas->AddChild("New").Id().index);
  EXPECT_EQ(taken, freed);
}

TEST_F(RendererTest, EllipsisKeepsALongTextOnOneLine) {
  const std::string name = "一个非常非常非常非常长的名字一定放不下";
  eng::GameObject& wrapped = canvas->AddChild("Wrapped");
  wrapped.SetSize({300, 300});
  wrapped.SetWorldPosition({540, 1400, 0});
  auto& w = wrapped.Add<eng::Text>();
  w.text = name;
  w.fontSize = 40;
  w.color = {1, 1, 1, 1};
  eng::GameObject& cut = canvas->AddChild("Cut");
  cut.SetSize({300, 300});
  cut.SetWorldPosition({540, 600, 0});
  auto& c = cut.Add<eng::Text>();
  c.text = name;
  c.fontSize = 40;
  c.color = {1, 1, 1, 1};
  c.ellipsis = true;
  Draw();
  // Wrapped: several lines, so ink far above the middle line; cut: one line, none there.
  EXPECT_GT(BrightPixels({540, 1400 + 70}, {300, 40}, 200), 0);
  EXPECT_EQ(BrightPixels({540, 600 + 70}, {300, 40}, 200), 0);
  EXPECT_GT(BrightPixels({540, 600}, {300, 40}, 200), 0);
  EXPECT_EQ(BrightPixels({540 + 170, 600}, {60, 40}, 200), 0);  // nothing past the rectangle
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// A frame recorded for a render thread and replayed there comes out exactly as the same frame
// drawn at once: every kind of draw, texture made, filled, drawn into and released, frames
// handed over while the next is recorded, and the picture read back at the end.
TEST_F(RendererTest, AFrameReplayedOnTheRenderThreadIsTheFrameDrawnAtOnce) {
  eng::Runtime other(Config());
  other.Logger().SetEcho(false);
  eng::GameObject* otherCanvas = nullptr;
  other.RegisterScene("T", [&](eng::Runtime& r) {
    otherCanvas = &r.CreateRoot("Canvas");
    otherCanvas->SetAnchoredPosition({540, 960});
    otherCanvas->SetSize({1080, 1920});
  });
  other.LoadSceneNow("T");
  // The next scene: a label alone, after everything of the first was released.
  for (eng::Runtime* r : {&rt, &other})
    r->RegisterScene("U", [](eng::Runtime& x) {
      eng::GameObject& c = x.CreateRoot("Canvas");
      c.SetAnchoredPosition({540, 960});
      c.SetSize({1080, 1920});
      auto& t = c.Add<eng::Text>();
      t.text = "下一个场景";
      t.fontSize = 90;
      t.color = {1, 0.9f, 0.3f, 1};
    });
  OffscreenView threaded(other.Logger(), 540, 960, {}, true);
  ASSERT_TRUE(threaded.Device().Threaded());
  // Both draw as a GPU does (SDL's own drawing, shapes and texts as triangles).
  view.Drawer().DrawInto(nullptr);
  for (OffscreenView* v : {&view, &threaded}) v->Drawer().BatchShapes(true);

  struct Made {
    std::vector<eng::Text*> labels;
    eng::GameObject* dim = nullptr;
  };
  auto build = [this](eng::Runtime& r, eng::GameObject& c) {
    Made m;
    Box(c, {540, 960}, {1080, 1920}, {0.2f, 0.3f, 0.4f, 1});
    Box(c, {540, 960}, {900, 900}, {1, 1, 1, 1}).Get<eng::Image>()->sprite =
        r.LoadSprite("Pic/Big");
    Box(c, {200, 1700}, {300, 200}, {1, 0.4f, 0.2f, 1}).Get<eng::Image>()->cornerRadius = 36;
    Box(c, {250, 1650}, {300, 200}, {0.2f, 0.6f, 1, 0.5f}).Get<eng::Image>()->cornerRadius = 50;
    eng::Image& framed = *Box(c, {800, 1650}, {300, 200}, {1, 1, 1, 1}).Get<eng::Image>();
    framed.sprite = r.LoadSprite("Pic/Framed");
    framed.sliceBorder = 4;
    eng::Image& kept = *Box(c, {800, 1350}, {300, 200}, {1, 1, 1, 1}).Get<eng::Image>();
    kept.sprite = r.LoadSprite("Pic/HalfWhite");
    kept.preserveAspect = true;
    eng::GameObject& off = Box(c, {250, 1350}, {200, 120}, {1, 1, 1, 1});
    off.Get<eng::Image>()->sprite = r.LoadSprite("Pic/Framed");
    off.Add<eng::Button>().interactable = false;
    // A pressed button: its label is drawn scaled, from a picture of the text.
    eng::GameObject& pressed = Box(c, {540, 1100}, {400, 140}, {0.3f, 0.8f, 0.3f, 1});
    pressed.Add<eng::Button>().pressed = true;
    eng::GameObject& list = Box(c, {540, 700}, {800, 300}, {0, 0, 0, 0.3f});
    eng::GameObject& content = Box(list, {540, 700}, {800, 900}, {0, 0, 0, 0});
    list.Add<eng::ScrollView>().content = &content;
    std::vector<eng::GameObject*> holders{&pressed};
    for (int i = 0; i < 4; ++i)
      holders.push_back(&Box(content, {540, 480 + 120.0f * i}, {700, 100}, {0.9f, 0.8f, 0.6f, 1}));
    for (eng::GameObject* h : holders) {
      auto& t = h->Add<eng::Text>();
      t.fontSize = 48;
      t.color = {1, 1, 1, 1};
      t.outline = true;
      t.outlineColor = {0.1f, 0.1f, 0.5f, 1};
      m.labels.push_back(&t);
    }
    m.dim = &Box(c, {540, 960}, {1080, 1920}, {0, 0, 0, 0.4f});
    Box(*m.dim, {540, 300}, {600, 300}, {1, 1, 1, 1}).Add<eng::Presentation>().popOut = true;
    return m;
  };
  Made here = build(rt, *canvas), there = build(other, *otherCanvas);

  auto same = [&](const char* what, int frame) {
    SDL_Surface* a = view.Surface();
    std::vector<Uint32> px(static_cast<Uint32*>(a->pixels),
                           static_cast<Uint32*>(a->pixels) + a->h * a->pitch / 4);
    const PixelDiff d = Compare(px, threaded.Surface());
    EXPECT_EQ(d.differ, 0) << what << ", frame " << frame << ": worst " << d.worst;
  };
  for (int f = 0; f < 16; ++f) {
    // New texts every frame (new glyphs go up to the atlas page while a frame is in flight).
    for (size_t i = 0; i < here.labels.size(); ++i)
      here.labels[i]->text = there.labels[i]->text = "灵魂 " + std::to_string(1000 * f + 7 * i);
    if (f == 3) {  // the panel closes: drawn into a texture, which goes a few frames later
      rt.Destroy(*here.dim);
      other.Destroy(*there.dim);
    }
    rt.Step(1.0f / 60);
    other.Step(1.0f / 60);
    view.Draw(rt);
    threaded.Draw(other);
    if (f % 3 == 0) same("the field", f);  // the others are left in flight
  }
  same("the field", 16);
  EXPECT_EQ(threaded.Drawer().ClosingCount(), 0u);
  rt.LoadSceneNow("U");
  other.LoadSceneNow("U");
  view.Draw(rt);
  threaded.Draw(other);
  same("the next scene", 17);
  EXPECT_EQ(threaded.Drawer().LoadedPictures(), 0u);

  // Read back through the device: the saved pictures are the same.
  TempDir dir;
  ASSERT_TRUE(view.SavePng(dir.str() + "/now.png"));
  ASSERT_TRUE(threaded.SavePng(dir.str() + "/replayed.png"));
  SDL_Surface* a = IMG_Load((dir.str() + "/now.png").c_str());
  SDL_Surface* b = IMG_Load((dir.str() + "/replayed.png").c_str());
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->h * a->pitch, b->h * b->pitch);
  EXPECT_EQ(std::memcmp(a->pixels, b->pixels, size_t(a->h * a->pitch)), 0);
  SDL_FreeSurface(a);
  SDL_FreeSurface(b);
}

}  // namespace
}  // namespace desk
