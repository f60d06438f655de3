// Templates, pictures and sounds found by path; what is missing yields nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "support/Harness.h"
#include "support/TempDir.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Writes just the start of a PNG: the 8-byte signature, the IHDR length (13) and type, the two
// sizes and five format bytes. No checksum or pixel data follows, so a picture made here serves
// only tests that need its size, not its contents.
void WritePng(const fs::path& p, uint32_t w, uint32_t h) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  out.write(reinterpret_cast<const char*>(head), sizeof head);
  // PNG stores sizes with the high byte first, so 1080 (0x438) goes out as 00 00 04 38 whatever
  // the byte order of the machine.
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) out.put(static_cast<char>((v >> s) & 0xff));
  // The length is given because the literal holds zero bytes, at which a plain string write would
  // stop.
  out.write("\x08\x06\x00\x00\x00", 5);
}

}  // namespace

TEST(Resources, IndexesPicturesAndSoundsByPathWithoutExtension) {
  TempDir assets;
  const fs::path& dir = assets.path;
  WritePng(dir / "Pic/Background/1.png", 1080, 1920);
  WritePng(dir / "Pic/Robot/deep/7.png", 64, 48);
  fs::create_directories(dir / "Sound");
  // The right extension with the wrong contents: the lookup must yield null and the log must name
  // the file. The temporary stream closes at the end of the statement, so the text is on disk
  // before the harness is built.
  std::ofstream(dir / "Pic/Broken.png") << "not a picture";
  std::ofstream(dir / "Pic/notes.txt") << "x";
  std::ofstream(dir / "Sound/Hit.wav") << "RIFF";
  std::ofstream(dir / "Sound/Music.ogg") << "OggS";

  RuntimeConfig cfg;
  cfg.assetsDir = dir.string();
  Harness h(Harness::Empty, cfg);
  const Sprite* bg = h.rt.LoadSprite("Pic/Background/1");
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->width, 1080);
  EXPECT_EQ(bg->height, 1920);
  // Compared as paths, element by element, so a doubled separator would not matter.
  EXPECT_EQ(fs::path(bg->file), dir / "Pic/Background/1.png");
  ASSERT_NE(h.rt.LoadSprite("Pic/Robot/deep/7"), nullptr);
  EXPECT_EQ(h.rt.LoadSprite("Pic/Robot/deep/7")->height, 48);
  EXPECT_EQ(h.rt.LoadSprite("Pic/Broken"), nullptr);
  EXPECT_EQ(h.rt.LoadSprite("Pic/notes"), nullptr);
  EXPECT_EQ(h.rt.LoadSprite("Pic/Background/2"), nullptr);
  EXPECT_NE(h.rt.LoadSound("Sound/Hit"), nullptr);
  EXPECT_NE(h.rt.LoadSound("Sound/Music"), nullptr);
  EXPECT_EQ(h.rt.LoadSound("Sound/Miss"), nullptr);
  EXPECT_TRUE(h.rt.Logger().Contains("Broken.png"));
}

TEST(Resources, MissingAssetsTemplatesAndInMemorySprites) {
  RuntimeConfig cfg;
  cfg.assetsDir = "/nonexistent/assets";
  Harness h(Harness::Empty, cfg);
  EXPECT_EQ(h.rt.LoadSprite("Pic/Background/1"), nullptr);
  EXPECT_EQ(h.rt.LoadTemplate("Prefabs/Nothing"), nullptr);

  h.rt.RegisterSprite("Pic/Mark/1", 10, 20);
  const Sprite* s = h.rt.LoadSprite("Pic/Mark/1");
  ASSERT_NE(s, nullptr);
  h.rt.RegisterSprite("Pic/Mark/1", 30, 40);  // re-registering keeps the address
  EXPECT_EQ(h.rt.LoadSprite("Pic/Mark/1"), s);
  // Read through the pointer taken before the second registration: the sprite is updated in place,
  // so holders see 30 instead of 10.
  EXPECT_EQ(s->width, 30);

  int built = 0;
  h.rt.RegisterTemplate("Prefabs/T", [&](GameObject&) { built = 1; });
  Template* t = h.rt.LoadTemplate("Prefabs/T");
  h.rt.RegisterTemplate("Prefabs/T", [&](GameObject&) { built = 2; });
  EXPECT_EQ(h.rt.LoadTemplate("Prefabs/T"), t);
  // Spawning through the old pointer runs the second builder, so code that keeps a Template* picks
  // up a later registration.
  h.rt.Spawn(*t, nullptr);
  EXPECT_EQ(built, 2);
}
