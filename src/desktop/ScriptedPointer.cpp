#include "desktop/ScriptedPointer.h"

#include <cmath>

#include "platform/ui.h"

namespace desk {

ScriptedPointer::ScriptedPointer(int screenW, int screenH, std::vector<std::string> clicks)
    : w_(float(screenW)), h_(float(screenH)), clicks_(std::move(clicks)) {}

PointerSample ScriptedPointer::SweepAt(float seconds) const {
  PointerSample s;
  s.position = {w_ / 2 + w_ * 0.38f * std::sin(seconds * 1.7f), h_ * 0.2f};
  s.held = seconds >= 0.5f;
  return s;
}

PointerSample ScriptedPointer::Next(eng::Runtime& rt, float dt) {
  if (ClicksDone()) {
    PointerSample s = SweepAt(sweepTime_);
    sweepTime_ += dt;
    ++sweepFrames_;
    return s;
  }
  switch (phase_) {
    case Phase::Wait: {
      if (--wait_ > 0) break;
      eng::GameObject* o = rt.Find(clicks_[next_]);
      auto* b = o ? o->Get<eng::Button>() : nullptr;
      if (!o || !o->Active() || !b || !b->interactable) {
        wait_ = kWaitFrames;
        break;
      }
      target_ = o->Id();
      eng::Vec3 c = o->WorldPosition();
      at_ = {c.x, c.y};
      phase_ = Phase::Pressed;
      return {true, at_};
    }
    case Phase::Pressed:
      phase_ = Phase::Released;
      return {false, at_};
    case Phase::Released: {
      // The release was delivered in the last frame: did it click the button?
      // (By id: a button that closes its own screen is already dead by now.)
      if (rt.LastClickedId() == target_) {
        rt.Logger().Info("pointer script: clicked " + clicks_[next_]);
        ++next_;
      }
      phase_ = Phase::Wait;
      wait_ = kWaitFrames;
      break;
    }
  }
  return {false, at_};
}

}  // namespace desk
