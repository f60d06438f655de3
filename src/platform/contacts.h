#pragma once
// Trigger contacts: every object with a Collider takes part with its axis-aligned rectangle
// (world centre, size). When two live, active colliders begin to overlap, every component of
// both objects gets OnContact(the other object) once, before the frame's OnFrame step. Every
// pair the step found reaches both sides, even a side that an earlier pair of the same step
// destroyed: it stays present (IsAlive() false, no lookup finds it) until the frame ends.
// Pairs are found with a broadphase, so the cost follows the overlapping pairs, not n².

#include "platform/engine.h"

namespace eng {

class Collider final : public Component {
 public:
  // Rectangle relative to the object's: size scale (1 = the object's own size).
  Vec2 scale{1, 1};
};

}  // namespace eng
