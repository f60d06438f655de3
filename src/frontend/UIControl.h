#pragma once
// Close behaviour for a screen without a controller of its own: DoClose destroys the object
// that carries it, children included. Bound to the screen's close button in its template.

#include "platform/engine.h"

class UIControl : public eng::Component {
 public:
  void DoClose() { Rt().Destroy(Object()); }
};
