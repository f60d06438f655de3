#pragma once
// The runtime's pointer router: each frame's pointer sample, delivered to the UI as button presses
// and clicks, scroll drags and wheel turns.
//
// On the frame the pointer goes down, the topmost drawn element under it decides (reverse
// drawing order, the Overlay on top): the first live, active object whose rectangle holds the
// point and that has a Button, a raycast-target Image or a ScrollView. Its interactable
// Button is pressed; releasing over the same button clicks it. A press inside a ScrollView
// that moves more than kDragStart units becomes a drag: it scrolls and cancels the click.
// A wheel turn goes through the same hit test: it scrolls the scroll view that holds the
// topmost deciding object under the pointer, and nothing when that object lies in none.

#include <vector>

#include "platform/engine.h"

namespace eng {

class ScrollView;

class PointerRouter {
 public:
  static constexpr float kDragStart = 12.0f;

  void Sample(bool held, Vec2 pos) {
    sampleHeld_ = held;
    samplePos_ = pos;
  }
  // A wheel turn for the next Step (turns before one Step add up; the last position counts).
  void Wheel(Vec2 pos, float amount) {
    wheelPos_ = pos;
    wheel_ += amount;
  }
  // Step 2 of a frame: takes the sample, delivers presses, drags and clicks.
  void Step(Runtime& rt);
  bool Held() const { return held_; }
  Vec2 Position() const { return pos_; }
  ObjectId LastClicked() const { return lastClicked_; }
  // The topmost deciding object under p, or nullptr (public for the tests and the bot).
  GameObject* HitTest(Runtime& rt, Vec2 p);
  // The scroll view a press or a wheel turn at p reaches: the one holding HitTest(p), or nullptr.
  ScrollView* ScrollViewAt(Runtime& rt, Vec2 p);

 private:
  void Cancel(Runtime& rt);
  void ApplyWheel(Runtime& rt);

  bool sampleHeld_ = false, held_ = false;
  Vec2 samplePos_, pos_;
  Vec2 pressStart_, dragLast_;
  ObjectId pressed_;   // the object whose button is held down
  ObjectId dragView_;  // the scroll view the press may drag
  bool dragging_ = false;
  ObjectId lastClicked_;
  Vec2 wheelPos_;
  float wheel_ = 0;
  std::vector<GameObject*> drawn_;  // reused: visible objects in drawing order
  std::vector<GameObject*> stack_;
};

}  // namespace eng
