#pragma once
// A scripted pointer for demonstrations and the window test. It first clicks the named
// buttons in turn, through the same pointer samples a player's clicks make (pressed at the
// button's centre, released on the next frame); a click that did not reach the button (it was
// covered, or not there yet) is tried again a little later. Then it holds the pointer down in
// the lower part of the screen and sweeps it from side to side.

#include <string>
#include <vector>

#include "platform/engine.h"

namespace desk {

struct PointerSample {
  bool held = false;
  eng::Vec2 position;  // layout units
};

// The live, active object a click names: a plain name ("Confirm", as Runtime::Find), or a path
// of names from a root or overlay panel down ("Canvas/Menu/StartGame"), each name matched at any
// depth under the one before; "Plus#2" takes the second match in hierarchy order.
eng::GameObject* FindByPath(eng::Runtime& rt, const std::string& path);

class ScriptedPointer {
 public:
  static constexpr int kWaitFrames = 20;  // between clicks, and before a retry

  ScriptedPointer(int screenW, int screenH, std::vector<std::string> clicks = {});
  // The sample for the coming frame; `dt` is the step that follows it.
  PointerSample Next(eng::Runtime& rt, float dt);
  bool ClicksDone() const { return next_ >= clicks_.size(); }
  int SweepFrames() const { return sweepFrames_; }  // samples of the sweep handed out so far

  // The sweep `seconds` after the clicks are done.
  PointerSample SweepAt(float seconds) const;

 private:
  enum class Phase { Wait, Pressed, Released };
  float w_, h_;
  std::vector<std::string> clicks_;
  size_t next_ = 0;
  Phase phase_ = Phase::Wait;
  int wait_ = kWaitFrames;
  eng::ObjectId target_;
  eng::Vec2 at_;
  float sweepTime_ = 0;
  int sweepFrames_ = 0;
};

}  // namespace desk
