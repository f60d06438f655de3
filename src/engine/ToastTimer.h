#pragma once
// Destroys its toast after a number of seconds of real time (toasts ignore the time scale).

#include "platform/engine.h"

namespace eng {

class ToastTimer : public Component {
 public:
  explicit ToastTimer(float seconds) : remaining(seconds) {}
  float remaining;
  void OnFrame() override {
    remaining -= Rt().RealDeltaTime();
    if (remaining <= 0) Rt().Destroy(Object());
  }
};

}  // namespace eng
