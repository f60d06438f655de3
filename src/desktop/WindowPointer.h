#pragma once
// The primary pointer as the window reports it (left mouse button or the first finger), turned
// into one sample per frame for Runtime::SetPointer. A press that is released before the frame
// samples it still counts as held for that one frame, so a quick tap is never lost.

#include "desktop/ViewMapping.h"
#include "platform/engine.h"

namespace desk {

class WindowPointer {
 public:
  void Press(eng::Vec2 windowPx);
  void Move(eng::Vec2 windowPx);
  void Release();

  bool Held() const { return held_; }
  eng::Vec2 WindowPosition() const { return px_; }
  // Hands this frame's sample to the runtime (layout units), then forgets a tap that ended.
  void Apply(eng::Runtime& rt, const ViewMapping& view);
  // The sample without handing it over: held, and where in layout units.
  eng::Vec2 LayoutPosition(const ViewMapping& view) const { return view.ToLayout(px_); }
  // Layout units one notch of the mouse wheel scrolls.
  static constexpr float kWheelStep = 80;
  // Hands the frame's wheel turn (notches, positive away from the user) over the pointer to the
  // runtime for the next Step.
  void ApplyWheel(eng::Runtime& rt, const ViewMapping& view, float notches) const;
  // Ends the frame's sample: a release that came after a press in the same frame lands now.
  void EndSample();

 private:
  bool held_ = false;
  bool releasePending_ = false;  // released, but the press has not been sampled yet
  bool sampledSincePress_ = true;
  eng::Vec2 px_;
};

}  // namespace desk
