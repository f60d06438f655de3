#pragma once
// Maps the logical screen (layout units, origin bottom-left, y up) onto the pixels of a window
// or of the page's canvas (origin top-left, y down): the logical screen is scaled to fit,
// keeping its shape, and centred with bars on the two spare sides (letter-boxing).

#include "platform/engine.h"

namespace draw {

// A rectangle in window (or canvas) pixels: top-left corner and size.
struct PixelRect {
  float x = 0, y = 0, w = 0, h = 0;
};

class ViewMapping {
 public:
  ViewMapping() = default;
  // logical: layout units of the screen; window: pixels of the drawable area.
  ViewMapping(int logicalW, int logicalH, int windowW, int windowH);

  float Scale() const { return scale_; }  // window pixels per layout unit
  PixelRect Viewport() const;             // where the logical screen lands in the window
  int WindowWidth() const { return windowW_; }
  int WindowHeight() const { return windowH_; }

  eng::Vec2 ToPixels(eng::Vec2 layout) const;  // a point
  eng::Vec2 ToLayout(eng::Vec2 pixel) const;   // the inverse of ToPixels
  // An object's rectangle (centre and size in layout units) in window pixels.
  PixelRect RectToPixels(eng::Vec2 centre, eng::Vec2 size) const;
  bool InsideViewport(eng::Vec2 pixel) const;

 private:
  int logicalW_ = 1080, logicalH_ = 1920;
  int windowW_ = 1080, windowH_ = 1920;
  float scale_ = 1;
  float offsetX_ = 0, offsetY_ = 0;
};

}  // namespace draw
