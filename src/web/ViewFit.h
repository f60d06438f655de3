#pragma once
// The portrait logical screen (layout units, origin bottom-left, y up) fitted into the canvas
// (pixels, origin top-left, y down): scaled to fit keeping its shape, centred, bars on the two
// spare sides.
#include <algorithm>

#include "platform/engine.h"

namespace web {

struct PixelRect {
  float x = 0, y = 0, w = 0, h = 0;
};

class ViewFit {
 public:
  ViewFit() = default;
  ViewFit(int logicalW, int logicalH, int canvasW, int canvasH)
      : logicalW_(std::max(1, logicalW)),
        logicalH_(std::max(1, logicalH)),
        canvasW_(std::max(1, canvasW)),
        canvasH_(std::max(1, canvasH)) {
    scale_ = std::min(float(canvasW_) / float(logicalW_), float(canvasH_) / float(logicalH_));
    offsetX_ = (float(canvasW_) - float(logicalW_) * scale_) / 2;
    offsetY_ = (float(canvasH_) - float(logicalH_) * scale_) / 2;
  }
  float Scale() const { return scale_; }  // canvas pixels per layout unit
  int CanvasWidth() const { return canvasW_; }
  int CanvasHeight() const { return canvasH_; }
  PixelRect Viewport() const {
    return {offsetX_, offsetY_, float(logicalW_) * scale_, float(logicalH_) * scale_};
  }
  eng::Vec2 ToPixels(eng::Vec2 p) const {
    return {offsetX_ + p.x * scale_, offsetY_ + (float(logicalH_) - p.y) * scale_};
  }
  eng::Vec2 ToLayout(eng::Vec2 px) const {
    return {(px.x - offsetX_) / scale_, float(logicalH_) - (px.y - offsetY_) / scale_};
  }
  // An object's rectangle (centre and size in layout units) in canvas pixels.
  PixelRect RectToPixels(eng::Vec2 centre, eng::Vec2 size) const {
    eng::Vec2 tl = ToPixels({centre.x - size.x / 2, centre.y + size.y / 2});
    return {tl.x, tl.y, size.x * scale_, size.y * scale_};
  }

 private:
  int logicalW_ = 1080, logicalH_ = 1920;
  int canvasW_ = 1080, canvasH_ = 1920;
  float scale_ = 1;
  float offsetX_ = 0, offsetY_ = 0;
};

}  // namespace web
