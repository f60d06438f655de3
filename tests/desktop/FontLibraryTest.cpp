// Which font the texts use: the game's own font even where fontconfig prefers another, the
// window.font setting over it, and a clear error with the game's font when the setting cannot be
// used.
#include "desktop/FontLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace desk {
namespace {

// A quiet log that keeps each line with its level.
struct LevelLog {
  eng::Log log;
  std::vector<std::pair<eng::LogLevel, std::string>> lines;
  LevelLog() {
    log.SetEcho(false);
    log.SetSink([this](eng::LogLevel l, const std::string& t) { lines.emplace_back(l, t); });
  }
  bool Has(eng::LogLevel level, const std::string& part) const {
    for (const auto& [l, t] : lines)
      if (l == level && t.find(part) != std::string::npos) return true;
    return false;
  }
};

std::string GameFontFile(int* index) {
  std::string file = FontLibrary::FindFont(FontLibrary::kGameFont, index);
  if (file.empty()) ADD_FAILURE() << "the game's font is not installed (fonts-wqy-microhei)";
  return file;
}

TEST(FontLibrary, TheGameFontComesFirstWhateverFontconfigPrefers) {
  int index = -1;
  const std::string game = GameFontFile(&index);
  ASSERT_FALSE(game.empty());
  EXPECT_NE(game.find("wqy-microhei"), std::string::npos) << game;
  EXPECT_EQ(index, 0);  // the proportional face, not the Mono one beside it in the collection

  LevelLog log;
  FontLibrary fonts(log.log);
  ASSERT_TRUE(fonts.Ok());
  EXPECT_EQ(fonts.File(), game);
  EXPECT_EQ(fonts.FaceIndex(), 0);
  EXPECT_FALSE(log.Has(eng::LogLevel::Warn, "font"));
  EXPECT_FALSE(log.Has(eng::LogLevel::Error, "font"));
  EXPECT_NE(fonts.Get(24, true, 2), nullptr);
}

TEST(FontLibrary, TheSettingChoosesAFontByNameOrFileAndABadOneFallsBackToTheGameFont) {
  int gameIndex = 0;
  const std::string game = GameFontFile(&gameIndex);
  ASSERT_FALSE(game.empty());
  TempDir dir;
  const std::string notAFont = (dir.path / "font.ttf").string();
  std::ofstream(notAFont) << "not a font\n";
  const std::string latinOnly = [] {
    int i = 0;
    return FontLibrary::FindFont("DejaVu Sans", &i);  // may be absent: its case is skipped
  }();
  struct Case {
    std::string choice;
    int face;    // the face index chosen in the game font's file
    bool error;  // the setting is reported as unusable
  };
  std::vector<Case> cases = {
      {"", 0, false},
      {"WenQuanYi Micro Hei Mono", 1, false},  // another family, in the same collection
      {"wenquanyi micro hei mono", 1, false},  // family names ignore case
      {game, 0, false},                        // the file: the face preferred for Chinese
      {"No Such Sans", 0, true},
      {(dir.path / "missing.ttc").string(), 0, true},
      {notAFont, 0, true},
  };
  if (!latinOnly.empty()) cases.push_back({latinOnly, 0, true});  // no Chinese in it
  for (const Case& c : cases) {
    SCOPED_TRACE("window.font = \"" + c.choice + "\"");
    LevelLog log;
    FontLibrary fonts(log.log, c.choice);
    ASSERT_TRUE(fonts.Ok());
    EXPECT_EQ(fonts.File(), game);
    EXPECT_EQ(fonts.FaceIndex(), c.face);
    EXPECT_EQ(log.Has(eng::LogLevel::Error, "window.font"), c.error);
    EXPECT_NE(fonts.Get(30, false, 0), nullptr);
  }
}

// A fontconfig of our own, made to see a set of font folders, for the length of a test.
class OtherFonts {
 public:
  explicit OtherFonts(const std::string& rules) {
    const std::filesystem::path conf = dir_.path / "fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                        << rules << "<cachedir>" << (dir_.path / "cache").string()
                        << "</cachedir>\n</fontconfig>\n";
    if (const char* old = std::getenv("FONTCONFIG_FILE")) old_ = old, hadOld_ = true;
    setenv("FONTCONFIG_FILE", conf.string().c_str(), 1);
  }
  ~OtherFonts() {
    if (hadOld_)
      setenv("FONTCONFIG_FILE", old_.c_str(), 1);
    else
      unsetenv("FONTCONFIG_FILE");
  }

 private:
  TempDir dir_;
  std::string old_;
  bool hadOld_ = false;
};

TEST(FontLibrary, WithoutTheGameFontTheLogSaysWhichPackageAndWhatIsUsedInstead) {
  int index = 0;
  const std::string game = GameFontFile(&index);
  ASSERT_FALSE(game.empty());
  const std::string folder = std::filesystem::path(game).parent_path().string();
  {
    // The same file under another family name stands for a machine with another Chinese font.
    OtherFonts fonts("<dir>" + folder +
                     "</dir>\n<match target=\"scan\"><edit name=\"family\" mode=\"assign\" "
                     "binding=\"same\"><string>Other Hei</string></edit></match>\n");
    LevelLog log;
    FontLibrary library(log.log);
    ASSERT_TRUE(library.Ok());
    EXPECT_EQ(library.File(), game);
    EXPECT_TRUE(log.Has(eng::LogLevel::Warn, "fonts-wqy-microhei"));
    EXPECT_TRUE(log.Has(eng::LogLevel::Warn, game + " instead"));
  }
  {
    OtherFonts none("");  // no font at all
    LevelLog log;
    FontLibrary library(log.log);
    EXPECT_FALSE(library.Ok());
    EXPECT_EQ(library.Get(20, false, 0), nullptr);
    EXPECT_TRUE(log.Has(eng::LogLevel::Error, "install fonts-wqy-microhei"));
  }
}

}  // namespace
}  // namespace desk
