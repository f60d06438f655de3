#pragma once
// Input and screen. The front end samples the primary pointer (left mouse button or a touch)
// once per frame with Runtime::SetPointer; components read it through the runtime:
//   Runtime::PointerHeld()      the pointer is down this frame
//   Runtime::PointerPosition()  where, in screen pixels from the bottom-left corner
//   Runtime::ScreenWidth() / ScreenHeight()
// Button clicks: pointer pressed and released on the same topmost interactable button.

#include "platform/engine.h"
