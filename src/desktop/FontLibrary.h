#pragma once
// Opens the game's font at the pixel sizes the screens ask for and keeps the most recently used
// sizes open. The font is the one the game's package depends on (kGameFont), unless the
// `window.font` setting names another; without either, the face fontconfig prefers for
// Simplified Chinese.
#ifdef SB_HAVE_SDL

#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace desk {

class FontLibrary {
 public:
  // The family of the game's own font, and the Debian package that installs it.
  static constexpr const char* kGameFont = "WenQuanYi Micro Hei";
  static constexpr const char* kGameFontPackage = "fonts-wqy-microhei";

  // `choice` (the window.font setting): a font family name or a font file; empty: the game's
  // font. A choice that cannot be used is logged as an error and the game's font is used.
  explicit FontLibrary(eng::Log& log, std::string choice = {});
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  bool Ok() const { return !file_.empty(); }
  eng::Log& Log() const { return log_; }
  const std::string& File() const { return file_; }
  int FaceIndex() const { return faceIndex_; }
  // The font at this pixel size (clamped to 4..400), bold or not, with an outline of
  // `outlinePx` pixels (0 = none), as the font library renders it whole. nullptr when no font
  // could be opened. The window's texts come from the glyph atlas (one face for all sizes); this
  // is the picture the atlas is held to, and opens a face per size only when asked.
  TTF_Font* Get(int pixelSize, bool bold, int outlinePx);
  // Closes every open face with its glyphs (the screen they served has gone); a face asked for
  // again is opened again.
  void CloseAll();
  size_t OpenFaces() const { return open_.size(); }

  // Each face holds its own copy of the font's tables (about 0.3 MB for the game's font, 2.5 MB
  // for an OpenType CFF font) and its own glyphs, and is kept while its screen lasts: a face
  // re-sized for each text, or closed and opened again, renders every glyph again each time.
  static constexpr size_t kMaxOpen = 48;

  // The face covering Simplified Chinese with this family name, or in this font file (a name
  // holding a '/'), and its face index; empty if there is none.
  static std::string FindFont(const std::string& nameOrFile, int* faceIndex);
  // The font file fontconfig picks for Simplified Chinese, and its face index; empty if none.
  static std::string FindCjkFont(int* faceIndex);

 private:
  struct Entry {
    int size;
    bool bold;
    int outline;
    TTF_Font* font;
    uint64_t lastUse;  // Get's count, for the least recently used beyond kMaxOpen
  };
  bool Opens(const std::string& file, int faceIndex, std::string* why) const;
  eng::Log& log_;
  std::string file_;
  int faceIndex_ = 0;
  bool ttfReady_ = false;
  std::vector<Entry> open_;
  uint64_t useCounter_ = 0;
};

}  // namespace desk

#endif
