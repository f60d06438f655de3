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

#include "draw/Placement.h"
#include "draw/ViewMapping.h"
#include "platform/ui.h"
#include "web/TextCache.h"

namespace web {

class CanvasRenderer {
 public:
  explicit CanvasRenderer(eng::Log& log) : log_(log) {}
  // Clears the canvas and draws one frame; `shake` moves the whole picture (canvas pixels).
  void Draw(eng::Runtime& rt, const draw::ViewMapping& view, eng::Vec2 shake = {});
  TextCache& Texts() { return texts_; }

 private:
  struct Clip {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Clip&) const = default;
  };
  struct State : draw::Layer {
    Clip clip;
  };
  struct Picture {
    int id = -1;  // -1: the page has no picture for the file (logged once)
    int w = 0, h = 0;
  };
  void DrawTree(const eng::GameObject& o, State s);
  void DrawImage(const eng::Image& img, const draw::PixelRect& r, const State& s);
  void DrawText(const eng::Text& t, const draw::PixelRect& r, const State& s);
  void NineSlice(const Picture& p, float border, float destBorder, const draw::PixelRect& r,
                 const draw::Rgba8& c);
  void SetClip(const Clip& c);
  const Picture& PictureOf(const eng::Sprite& s);

  eng::Log& log_;
  TextCache texts_;
  draw::ViewMapping view_;
  eng::Vec2 shake_;
  Clip current_;
  std::unordered_map<std::string, Picture> pictures_;
};

}  // namespace web
