/*
 * Turns pointer samples into UI effects by comparing the previous held flag with the new one. Step
 * first spends the wheel turn, then takes one of three branches: press, move while held, or
 * release. HitTest lists the drawn objects in order and searches that list backwards. The pressed
 * button and the drag view are kept as ids and looked up again when needed, so one that has died
 * since is simply not found.
 */
#include "engine/PointerRouter.h"

#include <cmath>
#include <exception>
#include <functional>

#include "engine/RuntimeImpl.h"
#include "platform/ui.h"

namespace eng {

namespace {

// Edges are included and a negative size counts by its magnitude: a width of 10 or -10 centred at
// 0 holds x from -5 to 5.
bool Contains(const GameObject& o, Vec2 p) {
  const Vec3 c = o.WorldPosition();
  const Vec2 s = o.Size();
  return std::abs(p.x - c.x) <= 0.5f * std::abs(s.x) && std::abs(p.y - c.y) <= 0.5f * std::abs(s.y);
}

bool Decides(const GameObject& o) {
  for (auto& c : o.Components()) {
    if (dynamic_cast<Button*>(c.get()) || dynamic_cast<ScrollView*>(c.get())) return true;
    if (auto* img = dynamic_cast<Image*>(c.get()); img && img->raycastTarget) return true;
  }
  return false;
}

// A scroll view clips its content: a point outside it reaches nothing inside it.
bool InsideClips(const GameObject& o, Vec2 p) {
  for (const GameObject* a = o.Parent(); a; a = a->Parent())
    if (a->Get<ScrollView>() && !Contains(*a, p)) return false;
  return true;
}

}  // namespace

GameObject* PointerRouter::HitTest(Runtime& rt, Vec2 p) {
  drawn_.clear();
  stack_.clear();
  // Being at the bottom of the stack, the overlay's tree is popped last and ends up at the back of
  // drawn_, where the search below begins.
  stack_.push_back(&rt.Overlay());
  for (auto it = rt.Roots().rbegin(); it != rt.Roots().rend(); ++it) stack_.push_back(*it);
  while (!stack_.empty()) {
    GameObject* o = stack_.back();
    stack_.pop_back();
    if (!o->IsAlive() || !o->ActiveSelf()) continue;  // not drawn, nor anything below it
    drawn_.push_back(o);
    const auto& ch = o->Children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack_.push_back(*it);
  }
  for (auto it = drawn_.rbegin(); it != drawn_.rend(); ++it) {
    GameObject* o = *it;
    if (Contains(*o, p) && Decides(*o) && InsideClips(*o, p)) return o;
  }
  return nullptr;
}

void PointerRouter::Cancel(Runtime& rt) {
  if (GameObject* o = rt.Find(pressed_))
    if (auto* b = o->Get<Button>()) b->pressed = false;
  pressed_ = {};
}

ScrollView* PointerRouter::ScrollViewAt(Runtime& rt, Vec2 p) {
  GameObject* hit = HitTest(rt, p);
  if (!hit) return nullptr;
  ScrollView* sv = hit->GetInParents<ScrollView>();
  return sv && Contains(sv->Object(), p) ? sv : nullptr;
}

void PointerRouter::ApplyWheel(Runtime& rt) {
  const float amount = wheel_;
  // Cleared before the checks, so a NaN or infinite sum does not spoil later turns.
  wheel_ = 0;
  if (amount == 0 || !std::isfinite(amount)) return;
  // The same topmost hit test as a press: a panel on top of a list takes the turn.
  ScrollView* sv = ScrollViewAt(rt, wheelPos_);
  if (!sv) return;
  // Away from the user shows what lies above, or to the left in a list that scrolls only
  // sideways: the content moves down, or right.
  if (sv->vertical)
    sv->ScrollBy({0, -amount});
  else if (sv->horizontal)
    sv->ScrollBy({amount, 0});
}

void PointerRouter::Step(Runtime& rt) {
  ApplyWheel(rt);
  const bool was = held_;
  held_ = sampleHeld_;
  pos_ = samplePos_;
  lastClicked_ = {};

  if (held_ && !was) {  // pointer down
    Cancel(rt);
    dragView_ = {};
    dragging_ = false;
    pressStart_ = dragLast_ = pos_;
    GameObject* hit = HitTest(rt, pos_);
    if (!hit) return;
    if (auto* b = hit->Get<Button>(); b && b->interactable) {
      b->pressed = true;
      pressed_ = hit->Id();
    }
    if (ScrollView* sv = ScrollViewAt(rt, pos_)) dragView_ = sv->Object().Id();
    return;
  }

  if (held_ && was) {  // pointer moving while down
    GameObject* view = rt.Find(dragView_);
    if (view && view->Active()) {
      // Measured from the press point rather than the last position, so a slow move still adds up
      // to a drag.
      const float dx = pos_.x - pressStart_.x, dy = pos_.y - pressStart_.y;
      if (!dragging_ && std::sqrt(dx * dx + dy * dy) > kDragStart) {
        dragging_ = true;
        Cancel(rt);
      }
      if (dragging_) {
        // On the first drag frame dragLast_ is still the press point, so the content catches up
        // with the whole distance moved.
        if (auto* sv = view->Get<ScrollView>())
          sv->ScrollBy({pos_.x - dragLast_.x, pos_.y - dragLast_.y});
        dragLast_ = pos_;
      }
    }
    // Sliding off the button releases it but keeps pressed_, so sliding back presses it again.
    if (GameObject* o = rt.Find(pressed_))
      if (auto* b = o->Get<Button>()) b->pressed = o->Active() && Contains(*o, pos_);
    return;
  }

  if (!held_ && was) {  // pointer up
    GameObject* o = rt.Find(pressed_);
    Cancel(rt);
    dragView_ = {};
    dragging_ = false;
    if (!o || !o->Active()) return;
    auto* b = o->Get<Button>();
    if (!b || !b->interactable || HitTest(rt, pos_) != o) return;
    // Recorded before the handler is looked at, so a button without onClick counts as clicked too.
    lastClicked_ = o->Id();
    if (!b->onClick) return;
    if (!rt.In().clickSound.empty()) rt.PlaySound(rt.In().clickSound);
    const std::function<void()> onClick = b->onClick;  // the handler may replace itself
    try {
      onClick();
    } catch (const std::exception& e) {
      // The name can still be read if the handler destroyed o, because freeing waits for the end
      // of the frame.
      rt.Logger().Error("Exception in a click on " + o->Name() + ": " + e.what());
    } catch (...) {
      rt.Logger().Error("Exception in a click on " + o->Name());
    }
  }
}

}  // namespace eng
