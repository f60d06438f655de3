/*
 * Keeps the pointer between window events and frame samples: Press, Move and Release change it,
 * EndSample settles it.
 */
#include "desktop/WindowPointer.h"

namespace desk {

void WindowPointer::Press(eng::Vec2 windowPx) {
  px_ = windowPx;
  held_ = true;
  // Drops a release still waiting, which would otherwise end this new press after one sample.
  releasePending_ = false;
  sampledSincePress_ = false;
}

void WindowPointer::Move(eng::Vec2 windowPx) {
  px_ = windowPx;
}

void WindowPointer::Release() {
  if (!held_) return;
  if (!sampledSincePress_) {
    releasePending_ = true;  // keep it held for the frame that has not seen the press yet
    return;
  }
  held_ = false;
}

void WindowPointer::Apply(eng::Runtime& rt, const ViewMapping& view) {
  rt.SetPointer(held_, LayoutPosition(view));
  EndSample();
}

void WindowPointer::ApplyWheel(eng::Runtime& rt, const ViewMapping& view, float notches) const {
  if (notches != 0) rt.ScrollWheel(LayoutPosition(view), kWheelStep * notches);
}

void WindowPointer::EndSample() {
  sampledSincePress_ = true;
  // The sample just taken saw the tap as held; the next sees it released.
  if (releasePending_) {
    releasePending_ = false;
    held_ = false;
  }
}

}  // namespace desk
