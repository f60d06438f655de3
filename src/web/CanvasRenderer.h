#pragma once
// Draws the runtime's UI tree on the page's 2D canvas every frame, with the same rules as the
// desktop window: the scene roots in order, then the overlay root, each object before its
// children (later siblings on top), only active, live objects. Images are pictures tinted by
// their colour (stretched, aspect-kept or nine-sliced) or plain rectangles, optionally rounded;
// texts come from the text cache; a pressed button shrinks and darkens, a disabled one turns
// grey (and stays opaque); a Presentation scales and fades its object's tree; a scroll view
// clips its children to its own rectangle.
#include <string>
#include <unordered_map>

#include "platform/ui.h"
#include "web/TextCache.h"
#include "web/ViewFit.h"

namespace web {

class CanvasRenderer {
 public:
  explicit CanvasRenderer(eng::Log& log) : log_(log) {}
  // Clears the canvas and draws one frame; `shake` moves the whole picture (canvas pixels).
  void Draw(eng::Runtime& rt, const ViewFit& view, eng::Vec2 shake = {});
  TextCache& Texts() { return texts_; }

 private:
  struct Clip {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Clip&) const = default;
  };
  struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
  };
  struct State {
    float scale = 1;  // canvas pixel x -> x * scale + offset (a pressed ancestor shrinks)
    eng::Vec2 offset;
    float dim = 1;
    float alpha = 1;  // a fading ancestor (Presentation)
    bool grey = false;
    Clip clip;
  };
  struct Picture {
    int id = -1;  // -1: the page has no picture for the file (logged once)
    int w = 0, h = 0;
  };
  void DrawTree(const eng::GameObject& o, State s);
  PixelRect Place(const eng::GameObject& o, const State& s) const;
  void DrawImage(const eng::Image& img, const PixelRect& r, const State& s);
  void DrawText(const eng::Text& t, const PixelRect& r, const State& s);
  void NineSlice(const Picture& p, float border, float destBorder, const PixelRect& r,
                 const Rgba& c);
  void SetClip(const Clip& c);
  const Picture& PictureOf(const eng::Sprite& s);
  Rgba Shade(eng::Color c, const State& s) const;
  void ScaleAbout(State& s, eng::Vec2 pivot, float k) const;
  const TextImage* Shortened(TextKey key, float width);

  eng::Log& log_;
  TextCache texts_;
  ViewFit view_;
  eng::Vec2 shake_;
  Clip current_;
  std::unordered_map<std::string, Picture> pictures_;
};

}  // namespace web
