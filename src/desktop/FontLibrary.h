#pragma once
// Opens the CJK font (found through fontconfig) at the pixel sizes the screens ask for and keeps
// the most recently used sizes open.
#ifdef SB_HAVE_SDL

#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace desk {

class FontLibrary {
 public:
  // `file` empty: ask fontconfig for a sans-serif face that covers Simplified Chinese.
  explicit FontLibrary(eng::Log& log, std::string file = {});
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  bool Ok() const { return !file_.empty(); }
  const std::string& File() const { return file_; }
  // The font at this pixel size (clamped to 4..400), bold or not, with an outline of
  // `outlinePx` pixels (0 = none). nullptr when no font could be opened.
  TTF_Font* Get(int pixelSize, bool bold, int outlinePx);

  // The font file fontconfig picks for Simplified Chinese, and its face index; empty if none.
  static std::string FindCjkFont(int* faceIndex);

 private:
  struct Entry {
    int size;
    bool bold;
    int outline;
    TTF_Font* font;
    uint64_t lastUse;
  };
  eng::Log& log_;
  std::string file_;
  int faceIndex_ = 0;
  bool ttfReady_ = false;
  std::vector<Entry> open_;
  uint64_t useCounter_ = 0;
  static constexpr size_t kMaxOpen = 48;
};

}  // namespace desk

#endif
