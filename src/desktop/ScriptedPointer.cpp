#include "desktop/ScriptedPointer.h"

#include <cmath>

namespace desk {

PointerSample ScriptedPointer::At(float seconds) const {
  PointerSample s;
  s.position = {w_ / 2 + w_ * 0.38f * std::sin(seconds * 1.7f), h_ * 0.2f};
  s.held = seconds >= 0.5f;
  return s;
}

}  // namespace desk
