/*
 * The constructor works out one scale and the bar offsets, and the conversions only apply them, so
 * a resized window needs a new mapping.
 */
#include "draw/ViewMapping.h"

#include <algorithm>

namespace draw {

ViewMapping::ViewMapping(int logicalW, int logicalH, int windowW, int windowH)
    : logicalW_(std::max(1, logicalW)),
      logicalH_(std::max(1, logicalH)),
      windowW_(std::max(1, windowW)),
      windowH_(std::max(1, windowH)) {
  // 1080 x 1920 in a 1920 x 1080 window: the smaller ratio is 0.5625, the screen is 607.5 wide,
  // and offsetX is 656.25 with offsetY 0.
  scale_ = std::min(float(windowW_) / float(logicalW_), float(windowH_) / float(logicalH_));
  offsetX_ = (float(windowW_) - float(logicalW_) * scale_) / 2;
  offsetY_ = (float(windowH_) - float(logicalH_) * scale_) / 2;
}

PixelRect ViewMapping::Viewport() const {
  return {offsetX_, offsetY_, float(logicalW_) * scale_, float(logicalH_) * scale_};
}

eng::Vec2 ViewMapping::ToPixels(eng::Vec2 layout) const {
  return {offsetX_ + layout.x * scale_, offsetY_ + (float(logicalH_) - layout.y) * scale_};
}

eng::Vec2 ViewMapping::ToLayout(eng::Vec2 pixel) const {
  return {(pixel.x - offsetX_) / scale_, float(logicalH_) - (pixel.y - offsetY_) / scale_};
}

PixelRect ViewMapping::RectToPixels(eng::Vec2 centre, eng::Vec2 size) const {
  // The rectangle's top-left corner in layout units is (left, top); y flips.
  eng::Vec2 topLeft = ToPixels({centre.x - size.x / 2, centre.y + size.y / 2});
  return {topLeft.x, topLeft.y, size.x * scale_, size.y * scale_};
}

bool ViewMapping::InsideViewport(eng::Vec2 pixel) const {
  PixelRect v = Viewport();
  // The right and bottom edges count as outside.
  return pixel.x >= v.x && pixel.x < v.x + v.w && pixel.y >= v.y && pixel.y < v.y + v.h;
}

}  // namespace draw
