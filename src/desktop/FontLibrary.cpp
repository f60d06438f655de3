/*
 * Chooses one font file that can show Simplified Chinese and hands out SDL_ttf fonts opened from
 * it. The constructor tries the configured font, then the game's own, then whatever fontconfig
 * prefers, and opens each candidate once before settling on it in file_ and faceIndex_. Get opens
 * that face per size, weight and outline, and keeps the results in open_, a small cache that drops
 * the least recently used. The library owns the fonts: a pointer from Get is good only until its
 * entry is dropped or CloseAll runs.
 */
#ifdef SB_HAVE_SDL
#include "desktop/FontLibrary.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace desk {
namespace {

// The characters of the title: a face without them cannot show the game.
constexpr FcChar32 kProbe[] = {0x7075, 0x9B42, 0x7206, 0x7834};  // 灵魂爆破

// Requires all the probe characters; a face that carries no character set is refused.
bool Covers(FcPattern* face) {
  FcCharSet* cs = nullptr;
  if (FcPatternGetCharSet(face, FC_CHARSET, 0, &cs) != FcResultMatch) return false;
  for (FcChar32 c : kProbe)
    if (!FcCharSetHasChar(cs, c)) return false;
  return true;
}

// A face can carry several family names, for instance in different languages, so they are tried by
// index until fontconfig has no more. Case is ignored.
bool HasFamily(FcPattern* face, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
      return true;
  return false;
}

// Compares the files themselves, so a relative path or a symbolic link still matches. With the
// error code a path that does not exist gives false instead of an exception.
bool SameFile(const char* a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

// The first face, in fontconfig's order of preference for `pattern`, that covers the title and
// passes `accept`; its file and face index.
std::string FirstFace(FcPattern* pattern, const std::function<bool(FcPattern*)>& accept,
                      int* faceIndex) {
  std::string found;
  // A configuration of its own, released again below; the path is copied into found before that,
  // because the face's strings belong to fontconfig.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return found;
  // FcFontSort expects both substitutions to have been made on the pattern. They change it, so
  // callers build a fresh pattern for each search.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  // Untrimmed: every installed face, the preferred ones first.
  FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  for (int i = 0; fonts && i < fonts->nfont && found.empty(); ++i) {
    FcPattern* face = fonts->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (!Covers(face) || !accept(face)) continue;
    int index = 0;
    FcPatternGetInteger(face, FC_INDEX, 0, &index);
    found = reinterpret_cast<const char*>(file);
    // Written only on success. A search that finds nothing leaves the caller's index as it was.
    if (faceIndex) *faceIndex = index;
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcConfigDestroy(config);
  return found;
}

// The language makes fontconfig rank faces for Simplified Chinese first. The caller owns the
// pattern and must destroy it.
FcPattern* ChinesePattern() {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  return p;
}

}  // namespace

FontLibrary::FontLibrary(eng::Log& log, std::string choice) : log_(log) {
  if (TTF_Init() != 0) {
    log_.Error(std::string("desktop: SDL_ttf failed to start: ") + TTF_GetError());
    return;
  }
  // Remembered for the destructor, which may call TTF_Quit only after a successful TTF_Init.
  ttfReady_ = true;
  std::string why;
  int index = 0;
  if (!choice.empty()) {
    const std::string file = FindFont(choice, &index);
    if (file.empty()) {
      log_.Error("desktop: the font of the setting window.font (\"" + choice +
                 "\") is not installed or has no Simplified Chinese; using the game's font");
    } else if (!Opens(file, index, &why)) {
      log_.Error("desktop: cannot open the font of the setting window.font (" + file + "): " + why +
                 "; using the game's font");
    } else {
      file_ = file;
      faceIndex_ = index;
    }
  }
  // Reached with an empty file_ both when no font was configured and when the configured one
  // failed, so a bad setting costs a log line but not the texts.
  if (file_.empty()) {
    // The configured font may have been found as, say, face 2 and then failed to open; that index
    // must not carry over to another file.
    index = 0;
    std::string file = FindFont(kGameFont, &index);
    if (!file.empty() && Opens(file, index, &why)) {
      file_ = file;
      faceIndex_ = index;
    } else {
      // Built now because the lines below overwrite both file and why, while the warning at the
      // end still has to tell what was wrong with the game's font.
      const std::string reason = file.empty() ? "is not installed" : "cannot be opened: " + why;
      index = 0;
      file = FindCjkFont(&index);
      if (file.empty()) {
        log_.Error(std::string("desktop: no font covering Simplified Chinese was found (install ") +
                   kGameFontPackage + ")");
        // file_ stays empty here.
        return;
      }
      if (!Opens(file, index, &why)) {
        log_.Error("desktop: cannot open font " + file + ": " + why);
        return;
      }
      log_.Warn(std::string("desktop: the game's font ") + kGameFont + " " + reason + " (package " +
                kGameFontPackage + "); the texts use " + file +
                " instead, which looks different and may take much more memory");
      file_ = file;
      faceIndex_ = index;
    }
  }
  log_.Info("desktop: font " + file_ + (faceIndex_ ? " face " + std::to_string(faceIndex_) : ""));
}

bool FontLibrary::Opens(const std::string& file, int faceIndex, std::string* why) const {
  // Opened once now, so a broken font is reported at start-up rather than at the first text.
  TTF_Font* probe = TTF_OpenFontIndex(file.c_str(), 20, faceIndex);
  if (!probe) {
    *why = TTF_GetError();
    return false;
  }
  TTF_CloseFont(probe);
  return true;
}

// The fonts have to be closed before TTF_Quit shuts the library down.
FontLibrary::~FontLibrary() {
  for (auto& e : open_) TTF_CloseFont(e.font);
  if (ttfReady_) TTF_Quit();
}

TTF_Font* FontLibrary::Get(int pixelSize, bool bold, int outlinePx) {
  if (!Ok()) return nullptr;
  // Clamped before the lookup, so sizes outside the range share one entry: 2 and 3 both become 4.
  pixelSize = std::clamp(pixelSize, 4, 400);
  outlinePx = std::clamp(outlinePx, 0, 32);
  // Goes up with each request, so the entry with the smallest lastUse is the one unused for
  // longest.
  ++useCounter_;
  for (auto& e : open_) {
    if (e.size == pixelSize && e.bold == bold && e.outline == outlinePx) {
      e.lastUse = useCounter_;
      return e.font;
    }
  }
  // A failure is not remembered, so the next request tries again. It also costs no cached font, as
  // room is made only after the new one is open.
  TTF_Font* f = TTF_OpenFontIndex(file_.c_str(), pixelSize, faceIndex_);
  if (!f) {
    log_.Error("desktop: cannot open font " + file_ + ": " + TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  // Style and outline are settings of the open font, not of a single drawing. That is why they
  // belong to the cache key and are set once here.
  if (bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  if (outlinePx > 0) TTF_SetFontOutline(f, outlinePx);
  // Makes room before the new entry is added, so open_ does not grow past kMaxOpen. Whoever still
  // holds the dropped font's pointer must not use it again.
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

// Invalidates the pointers handed out so far. SDL_ttf stays up and the chosen file is kept, so the
// next Get simply opens its font anew.
void FontLibrary::CloseAll() {
  for (auto& e : open_) TTF_CloseFont(e.font);
  open_.clear();
}

// A slash decides how the text is read: "fonts/a.ttf" is a file, while "a.ttf" is looked up as a
// family name. Returns an empty string when nothing suitable is found.
std::string FontLibrary::FindFont(const std::string& nameOrFile, int* faceIndex) {
  if (nameOrFile.empty()) return {};
  FcPattern* pattern = ChinesePattern();
  std::string found;
  if (nameOrFile.find('/') == std::string::npos) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(nameOrFile.c_str()));
    // The family in the pattern only moves its faces forward; the sorted list still holds the
    // others. HasFamily is what keeps a font that is not installed from being replaced by a
    // different one.
    found = FirstFace(
        pattern, [&nameOrFile](FcPattern* face) { return HasFamily(face, nameOrFile); }, faceIndex);
  } else {
    // The file's face fontconfig prefers for Chinese; a file it does not know, its first face
    // that covers the title.
    found = FirstFace(
        pattern,
        [&nameOrFile](FcPattern* face) {
          FcChar8* file = nullptr;
          return FcPatternGetString(face, FC_FILE, 0, &file) == FcResultMatch &&
                 SameFile(reinterpret_cast<const char*>(file), nameOrFile);
        },
        faceIndex);
    if (found.empty()) {
      FcFontSet* faces = FcFontSetCreate();
      // Reads the faces straight from the file. One that cannot be read adds none, so the loop
      // does not run and the result stays empty.
      FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(nameOrFile.c_str()), -1, nullptr, nullptr,
                         faces);
      for (int i = 0; i < faces->nfont && found.empty(); ++i) {
        if (!Covers(faces->fonts[i])) continue;
        int index = 0;
        FcPatternGetInteger(faces->fonts[i], FC_INDEX, 0, &index);
        found = nameOrFile;
        if (faceIndex) *faceIndex = index;
      }
      FcFontSetDestroy(faces);
    }
  }
  FcPatternDestroy(pattern);
  return found;
}

// "sans-serif" is only a preference here: any face that covers the title is accepted, the best
// ranked first.
std::string FontLibrary::FindCjkFont(int* faceIndex) {
  FcPattern* pattern = ChinesePattern();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  std::string found = FirstFace(
      pattern, [](FcPattern*) { return true; }, faceIndex);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace desk
#endif
