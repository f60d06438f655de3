#pragma once
// The primary pointer of the page (a finger or the mouse) as the runtime samples it once per
// frame: a press shorter than a frame is still held for one sample, so a quick tap clicks.
#include "draw/ViewMapping.h"
#include "platform/engine.h"

namespace web {

class WebPointer {
 public:
  static constexpr float kWheelStep = 80;  // layout units per wheel notch, as on the desktop
  void Press(eng::Vec2 px) {
    px_ = px;
    held_ = true;
    releasePending_ = false;
    sampledSincePress_ = false;
  }
  void Move(eng::Vec2 px) { px_ = px; }
  void Release(eng::Vec2 px) {
    px_ = px;
    if (!held_) return;
    if (!sampledSincePress_) {
      releasePending_ = true;  // held for the frame that has not seen the press yet
      return;
    }
    held_ = false;
  }
  // Hands this frame's sample to the runtime.
  void Apply(eng::Runtime& rt, const draw::ViewMapping& view) {
    rt.SetPointer(held_, view.ToLayout(px_));
    sampledSincePress_ = true;
    if (releasePending_) {
      releasePending_ = false;
      held_ = false;
    }
  }

 private:
  eng::Vec2 px_;
  bool held_ = false;
  bool releasePending_ = false;
  bool sampledSincePress_ = false;
};

}  // namespace web
