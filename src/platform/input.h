#pragma once
// Input and screen. The front end samples the primary pointer (left mouse button or a touch)
// once per frame with Runtime::SetPointer; components read it through the runtime:
//   Runtime::PointerHeld()      the pointer is down this frame
//   Runtime::PointerPosition()  where, in screen pixels from the bottom-left corner
//   Runtime::ScreenWidth() / ScreenHeight()
// Button clicks: pointer pressed and released on the same topmost interactable button. The
// topmost live, active object under the pointer that has a Button, a raycast-target Image or a
// ScrollView decides (the Overlay is on top of the scene); a disabled button still blocks.
// Runtime::LastClicked() reports the click on the frame it is delivered (step 2). A press that
// moves more than 12 units inside a ScrollView scrolls it and cancels the click. The pointer is
// sampled once per Step: a front end holds a press shorter than a frame for one sample.
// Runtime::ScrollWheel hands over a wheel turn for the next Step; it goes through the same
// topmost test as a press, so a panel over a list keeps the list still.

#include "platform/engine.h"
