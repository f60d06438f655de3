#ifdef SB_HAVE_SDL
#include "desktop/FontLibrary.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace desk {

FontLibrary::FontLibrary(eng::Log& log, std::string file) : log_(log), file_(std::move(file)) {
  if (TTF_Init() != 0) {
    log_.Error(std::string("desktop: SDL_ttf failed to start: ") + TTF_GetError());
    file_.clear();
    return;
  }
  ttfReady_ = true;
  if (file_.empty()) file_ = FindCjkFont(&faceIndex_);
  if (file_.empty()) {
    log_.Error(
        "desktop: no font covering Simplified Chinese was found (install fonts-wqy-microhei)");
    return;
  }
  // Check the file opens now, so a broken font is reported once at start-up.
  if (TTF_Font* probe = TTF_OpenFontIndex(file_.c_str(), 20, faceIndex_)) {
    TTF_CloseFont(probe);
    log_.Info("desktop: font " + file_);
  } else {
    log_.Error("desktop: cannot open font " + file_ + ": " + TTF_GetError());
    file_.clear();
  }
}

FontLibrary::~FontLibrary() {
  for (auto& e : open_) TTF_CloseFont(e.font);
  if (ttfReady_) TTF_Quit();
}

TTF_Font* FontLibrary::Get(int pixelSize, bool bold, int outlinePx) {
  if (!Ok()) return nullptr;
  pixelSize = std::clamp(pixelSize, 4, 400);
  outlinePx = std::clamp(outlinePx, 0, 32);
  ++useCounter_;
  for (auto& e : open_) {
    if (e.size == pixelSize && e.bold == bold && e.outline == outlinePx) {
      e.lastUse = useCounter_;
      return e.font;
    }
  }
  TTF_Font* f = TTF_OpenFontIndex(file_.c_str(), pixelSize, faceIndex_);
  if (!f) {
    log_.Error("desktop: cannot open font " + file_ + ": " + TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  if (bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  if (outlinePx > 0) TTF_SetFontOutline(f, outlinePx);
  if (open_.size() >= kMaxOpen) {
    auto oldest = std::min_element(open_.begin(), open_.end(), [](const Entry& a, const Entry& b) {
      return a.lastUse < b.lastUse;
    });
    TTF_CloseFont(oldest->font);
    open_.erase(oldest);
  }
  open_.push_back({pixelSize, bold, outlinePx, f, useCounter_});
  return f;
}

std::string FontLibrary::FindCjkFont(int* faceIndex) {
  std::string found;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcFontSet* fonts = FcFontSort(config, pattern, FcTrue, nullptr, &result);
  if (fonts) {
    // The first face in preference order that has the characters of the title.
    const FcChar32 probe[] = {0x7075, 0x9B42, 0x7206, 0x7834};  // 灵魂爆破
    for (int i = 0; i < fonts->nfont && found.empty(); ++i) {
      FcCharSet* cs = nullptr;
      FcChar8* file = nullptr;
      if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch) continue;
      if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      bool covers = true;
      for (FcChar32 c : probe) covers = covers && FcCharSetHasChar(cs, c);
      if (!covers) continue;
      int index = 0;
      FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
      found = reinterpret_cast<const char*>(file);
      if (faceIndex) *faceIndex = index;
    }
    FcFontSetDestroy(fonts);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

}  // namespace desk
#endif
