#pragma once
// Draws the runtime's UI tree into an SDL renderer every frame: the scene roots in order, then
// the overlay root, each object before its children (later siblings on top). Only active, live
// objects are drawn. Images are sprites tinted by their colour (stretched, aspect-kept or
// nine-sliced) or plain rectangles, optionally rounded; texts come from the text cache; a
// pressed button shrinks and darkens, a disabled one turns grey (and stays opaque); a
// Presentation scales and fades its object's tree; a scroll view clips its
// children to its own rectangle. A closing panel (a Presentation marked popOut) is drawn once
// more into a texture when it is destroyed, and that picture shrinks and fades on top for
// kPopOutTime seconds; what lay around it in the closed tree (its dim layer) only fades.
#ifdef SB_HAVE_SDL

#include <SDL.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/FontLibrary.h"
#include "desktop/RenderDevice.h"
#include "desktop/TextCache.h"
#include "desktop/ViewMapping.h"
#include "draw/Placement.h"
#include "platform/ui.h"

namespace desk {

class Renderer {
 public:
  static constexpr float kPopOutTime = 0.15f;   // seconds of real time
  static constexpr float kPopOutScale = 0.92f;  // the closing panel's size at the end

  // Draws through `device` (at once, or recorded for its render thread).
  Renderer(RenderDevice& device, eng::Log& log, FontLibrary& fonts);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears the window and draws one frame; `shake` moves the whole picture (window pixels).
  void Draw(eng::Runtime& rt, const ViewMapping& view, eng::Vec2 shake = {});
  // Pictures held as textures now (those drawn in the last few seconds).
  size_t LoadedPictures() const;
  TextCache& Texts() { return texts_; }
  RenderDevice& Device() const { return device_; }
  // The surface a software renderer draws into (the offscreen view), or nullptr. With it, plain
  // and rounded fills are written straight into its pixels: SDL's own fill stores past the cache
  // and waits at the end of every row, which makes a small rectangle many times dearer.
  void DrawInto(SDL_Surface* pixels) { pixels_ = pixels; }
  // Each rounded rectangle as one call of triangles from one texture (the default on a GPU
  // renderer, whose cost is per call; SDL's software triangles are slower than its copies).
  void BatchShapes(bool on) { batchShapes_ = on; }
  // Pictures of closed panels still being drawn.
  size_t ClosingCount() const { return closing_.size(); }

 private:
  // What an ancestor passes down: a press scale around a pivot, a darkening, grey-out, clip.
  struct State : draw::Layer {
    SDL_Rect clip{0, 0, 0, 0};
  };
  void DrawTree(const eng::GameObject& o, State s);
  PixelRect Place(const eng::GameObject& o, const State& s) const;
  void DrawImage(const eng::Image& img, const PixelRect& r, const State& s);
  void DrawText(const eng::Text& t, const PixelRect& r, const State& s);
  void TextDirect(SDL_Surface* s, const GlyphAtlas::Layer& layer, int x, int y, Uint32 rgb,
                  SDL_Color mod);
  static void BlendCover(SDL_Surface* s, const SDL_Rect& r, const SDL_Rect& clip,
                         const Uint8* cover, int pitch, Uint32 rgb, SDL_Color mod);
  void TextGeometry(const GlyphAtlas::Layer& layer, float x, float y, float k, SDL_Color c);
  void FillRect(const PixelRect& r, float radius, SDL_Color c);
  void NineSlice(DeviceTexture* tex, int tw, int th, float border, float destBorder,
                 const PixelRect& r);
  // The picture's texture; `grey`: its greyed copy (a disabled button), made when first asked.
  DeviceTexture* SpriteTexture(const eng::Sprite& s, int* w, int* h, bool grey = false,
                               bool* opaque = nullptr);
  DeviceTexture* LoadPicture(const std::string& file, int* w, int* h, bool grey = false,
                             bool* opaque = nullptr);
  struct Corners {
    DeviceTexture* quarter[4] = {};  // top left, top right, bottom left, bottom right
    std::vector<Uint8> cover[4];     // the same quarters' alpha, rad × rad, row by row
    // The four quarters on one texture, (2 rad + 2) square, with a white cross of two texels
    // between them: a whole rounded rectangle is then one call drawing from one texture.
    DeviceTexture* sheet = nullptr;
  };
  void RoundedGeometry(const Corners& k, int rad, const SDL_Rect (&corner)[4],
                       const SDL_Rect (&middle)[3], SDL_Color c);
  // The surface to write into now (DrawInto's, while no texture is the target), or nullptr.
  SDL_Surface* Direct() const;
  SDL_Rect DirectClip(const SDL_Surface* s) const;
  void FillDirect(SDL_Surface* s, const SDL_Rect& r, SDL_Color c);
  void CornerDirect(SDL_Surface* s, const SDL_Rect& r, const Uint8* cover, SDL_Color c);
  bool CoversScreen(const eng::GameObject& root, const State& base);
  SDL_Surface* CircleSurface();
  const Corners* CornerTextures(int rad);
  SDL_Color Shade(eng::Color c, const State& s) const;

  // The last picture of a closed tree, drawn for a moment after it closed.
  struct Closing {
    DeviceTexture* tex = nullptr;  // window-sized, transparent around the tree
    eng::Vec2 pivot;               // the panel's centre in window pixels (without shake)
    bool shrinks = true;           // false: what lay around the panels, which only fades
    float elapsed = 0;             // real seconds since it closed
    uint64_t seen = 0;             // the runtime's frame count when elapsed was last advanced
    std::string scene;             // a new scene drops it
  };
  void TakeClosing(const eng::GameObject& o, const eng::Runtime& rt);
  DeviceTexture* RenderLayer(const eng::GameObject& o);
  void DrawClosing(const eng::Runtime& rt, const SDL_Rect& clip);
  static constexpr size_t kMaxClosing = 8;
  std::vector<Closing> closing_;
  bool skipPopOut_ = false;  // drawing around the panels: the marked trees are left out
  const eng::Runtime* hooked_ = nullptr;
  std::shared_ptr<Renderer*> self_;  // the runtime's hook reaches the renderer through this

  RenderDevice& device_;
  bool batchShapes_ = false;
  SDL_Surface* pixels_ = nullptr;
  eng::Log& log_;
  TextCache texts_;
  std::vector<Uint8> cover_;  // a text layer's combined cover, where its glyphs overlap
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  ViewMapping view_;
  eng::Vec2 shake_;
  struct LoadedSprite {
    DeviceTexture* tex = nullptr;      // nullptr: the file failed to load (logged once)
    DeviceTexture* greyTex = nullptr;  // its greyed copy, once a disabled button showed it
    int w = 0, h = 0;                  // the picture's own size (its texture may be smaller)
    bool opaque = false;               // every pixel is opaque: copied without blending
    float scale = 1;                   // the window scale it was shrunk for (1: its own size)
    uint64_t lastFrame = 0;            // the last frame that drew it
  };
  // Pictures not drawn for this many frames (those of a screen that has left) are released and
  // loaded again when drawn again.
  static constexpr uint64_t kKeepPictureFrames = 300;
  // Releases the pictures not drawn in the last `keepFrames` frames.
  void ReleaseUnusedPictures(uint64_t keepFrames = kKeepPictureFrames);
  std::string scene_;  // the scene of the last frame drawn
  uint64_t frame_ = 0;
  std::unordered_map<std::string, LoadedSprite> sprites_;
  SDL_Surface* circle_ = nullptr;             // a white disc, alpha = cover
  std::unordered_map<int, Corners> corners_;  // by corner radius in pixels
  static constexpr int kCircleRadius = 64;
};

}  // namespace desk

#endif
