#pragma once
// Reading the UI tree the way the bot sees the screen: live, active objects, their labels and
// buttons, found by object name or by label text. Nothing here changes the tree.

#include <cstring>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace autoplay {

class UiScan {
 public:
  // Live and active (itself and every ancestor).
  static bool Visible(const eng::GameObject& o) { return o.IsAlive() && o.Active(); }
  // The first visible object of that name under root (depth-first, root included).
  static eng::GameObject* Find(eng::GameObject& root, const std::string& name);
  // Every visible object under root (root included) that satisfies pred, in hierarchy order.
  template <class Pred>
  static void Each(eng::GameObject& root, Pred pred) {
    if (!Visible(root)) return;
    pred(root);
    for (eng::GameObject* c : root.Children())
      if (c) Each(*c, pred);
  }
  // The object's label: its first text (itself or a descendant), or "".
  static std::string LabelOf(const eng::GameObject& o);
  // The text component LabelOf reads, or nullptr.
  static const eng::Text* FirstText(const eng::GameObject& o);
  // A visible button that can be pressed now: its object is named `name`.
  static eng::Button* Button(eng::GameObject& root, const std::string& name);
  // A visible, interactable button whose label contains the fragment.
  static eng::Button* ButtonLabelled(eng::GameObject& root, const std::string& fragment);
  static bool Pressable(const eng::Button* b) {
    return b && b->interactable && Visible(b->Object());
  }
  // Texts of visible objects under root, in hierarchy order.
  static std::vector<std::string> Texts(eng::GameObject& root);
  static bool HasText(eng::GameObject& root, const std::string& fragment);
  // Whether a name (or tag) is the literal, length first: most names differ in length, and
  // the literal's length being known, the rest compares without a call.
  template <size_t N>
  static bool Is(const std::string& s, const char (&literal)[N]) {
    return s.size() == N - 1 && std::memcmp(s.data(), literal, N - 1) == 0;
  }
  // The screen point at the centre of an object.
  static eng::Vec2 Centre(const eng::GameObject& o) {
    const eng::Vec3 p = o.WorldPosition();
    return {p.x, p.y};
  }
  // Whether a point lies inside an object's rectangle, shrunk by `margin` on each side.
  static bool Inside(const eng::GameObject& o, eng::Vec2 p, float margin = 0);
  // The number in a label after its last '+' or in front of its '%', as shown ("+25.00%",
  // "12.34%"); 0 when there is none.
  static double NumberIn(const std::string& text);
};

}  // namespace autoplay
