#pragma once
// UI elements on the runtime's objects. Drawing order is hierarchy order (later siblings on top);
// each element fills its object's rectangle.
//
//   Text        a label: text, font size in layout units, colour; centred, "\n" breaks lines
//   Image       a picture tinted by colour; without a sprite, a plain-colour rectangle
//   Button      click binding and interactable state; a disabled button looks disabled
//   ScrollView  drag (or turn the wheel) to scroll its content child, clipped to its rectangle
//   ShowToast   a short message near the top of the screen, clear of buttons and headings

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine.h"

namespace eng {

enum class TextAlign { Center, Left, Right };

class Text final : public Component {
 public:
  std::string text;
  int fontSize = 40;  // layout units (line height)
  Color color{0, 0, 0, 1};
  TextAlign align = TextAlign::Center;
  bool bold = false;
  bool outline = false;  // a rim that keeps the text readable on busy pictures
  Color outlineColor{0.08f, 0.08f, 0.12f, 1};  // the rim's colour (dark unless set)
  bool ellipsis = false;  // one line: a text too wide for its rectangle ends in "…"
};

class Image final : public Component {
 public:
  const Sprite* sprite = nullptr;  // nullptr: a plain rectangle in `color`
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;    // blocks clicks to what lies below
  float cornerRadius = 0;       // rounded corners for plain rectangles (layout units)
  bool preserveAspect = false;  // fit the sprite inside the rectangle keeping its shape
  // Nine-slice border in sprite pixels: corners keep their size when stretched (0 = stretch).
  float sliceBorder = 0;
};

class Button final : public Component {
 public:
  std::function<void()> onClick;
  bool interactable = true;
  // Set by the runtime while the pointer is held down on this button (drawn pressed).
  bool pressed = false;
};

// Presentation of an object and everything under it: drawn scaled about its centre and faded.
// Only the picture changes; positions, sizes and clicks are those of the layout.
class Presentation final : public Component {
 public:
  float scale = 1;
  float alpha = 1;
  // A closing panel: when it or an ancestor is destroyed, a front end may keep drawing its last
  // picture for a moment (see ClosingPictures). The object itself dies at once as usual.
  bool popOut = false;
};

// Lets a front end take the last picture of a closing panel. Runtime::Destroy calls `take`
// with the object being destroyed, while its tree is still alive and whole, when that tree
// holds an active Presentation marked popOut (never while a scene is being replaced). The
// callee only looks: it must not create, change or destroy objects. One per runtime:
// rt.Shared<ClosingPictures>().
struct ClosingPictures {
  std::function<void(const GameObject&)> take;
};

// Scrolls `content` (a child object) when the pointer is dragged inside this object's
// rectangle; what lies outside the rectangle is clipped (drawn and clicked only inside). The
// content's Size() is the scrollable extent: its anchored position is restPosition + offset,
// with offset.y in [0, MaxOffset().y] (dragging up shows what lies below) and offset.x in
// [−MaxOffset().x, 0] (dragging left shows what lies to the right). MaxOffset() is the content's
// size minus this object's size, never negative.
class ScrollView final : public Component {
 public:
  GameObject* content = nullptr;
  bool horizontal = false;
  bool vertical = true;
  Vec2 offset;        // current scroll offset in layout units (0,0 = at rest)
  Vec2 restPosition;  // content's anchored position at offset 0 (taken on OnCreate)
  void OnCreate() override;
  void ScrollBy(Vec2 delta);  // clamped to the content's extent
  Vec2 MaxOffset() const;
};

// A push of the whole picture (a screen shake), written by the game's effects for the frame
// that wrote it; front ends add it to what they draw. One per runtime: rt.Shared<ViewShake>().
struct ViewShake {
  Vec2 offset;         // layout units
  uint64_t frame = 0;  // Runtime::FrameCount() of the frame that wrote it
  // The push to draw after frame `now`: none once the writer has stopped writing.
  Vec2 At(uint64_t now) const { return frame == now ? offset : Vec2{}; }
};

// Marks an object that toasts never cover (the run's score and bars); buttons and headings
// (texts of font size 56 or more) are kept clear without a mark.
class KeepClear final : public Component {};

// Shows `text` for `seconds` of real time, centred and at most 700 units wide (on the overlay
// root), in the highest band from the top of the screen that covers no button, no visible
// heading, nothing marked KeepClear and no other toast; with no such band, at the top.
void ShowToast(Runtime& rt, const std::string& text, float seconds = 2.0f);

}  // namespace eng
