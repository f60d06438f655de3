#pragma once
// A scripted pointer for demonstrations and the window test: after half a second it holds the
// pointer down in the lower part of the screen and sweeps it from side to side.

#include "platform/engine.h"

namespace desk {

struct PointerSample {
  bool held = false;
  eng::Vec2 position;  // layout units
};

class ScriptedPointer {
 public:
  ScriptedPointer(int screenW, int screenH) : w_(float(screenW)), h_(float(screenH)) {}
  PointerSample At(float seconds) const;

 private:
  float w_, h_;
};

}  // namespace desk
