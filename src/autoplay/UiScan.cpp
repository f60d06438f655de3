/*
 * Searches the UI tree by walking it depth-first from a given root, pruning a subtree as soon as
 * its top object is dead or inactive. Button builds on Find, HasText on Texts, and ButtonLabelled
 * on LabelOf, which reads the text FirstText picks. No state is kept between calls, so results
 * reflect the tree at that moment.
 */
#include "autoplay/UiScan.h"

#include <cmath>
#include <cstdlib>

namespace autoplay {

eng::GameObject* UiScan::Find(eng::GameObject& root, const std::string& name) {
  if (!Visible(root)) return nullptr;
  if (root.Name() == name) return &root;
  for (eng::GameObject* c : root.Children())
    if (c)
      if (eng::GameObject* f = Find(*c, name)) return f;
  return nullptr;
}

namespace {

// The first text in hierarchy order under o (o included) whose object is alive and active,
// with `active` telling whether every ancestor of o is active. An inactive or dead object
// hides its whole subtree.
const eng::Text* FirstActiveText(const eng::GameObject& o, bool active) {
  if (!o.IsAlive() || !active || !o.ActiveSelf()) return nullptr;
  if (const eng::Text* t = o.Get<eng::Text>()) return t;
  for (const eng::GameObject* c : o.Children())
    if (c)
      if (const eng::Text* t = FirstActiveText(*c, true)) return t;
  return nullptr;
}

}  // namespace

const eng::Text* UiScan::FirstText(const eng::GameObject& o) {
  // The ancestors are checked once here; the recursion then needs only each object's own flag,
  // since it descends from objects already found active.
  return FirstActiveText(o, !o.Parent() || o.Parent()->Active());
}

std::string UiScan::LabelOf(const eng::GameObject& o) {
  const eng::Text* t = FirstText(o);
  return t ? t->text : std::string();
}

eng::Button* UiScan::Button(eng::GameObject& root, const std::string& name) {
  eng::GameObject* o = Find(root, name);
  return o ? o->Get<eng::Button>() : nullptr;
}

eng::Button* UiScan::ButtonLabelled(eng::GameObject& root, const std::string& fragment) {
  eng::Button* found = nullptr;
  Each(root, [&](eng::GameObject& o) {
    // Each cannot stop early, so later objects are skipped here and the first match stands.
    if (found) return;
    eng::Button* b = o.Get<eng::Button>();
    if (Pressable(b) && LabelOf(o).find(fragment) != std::string::npos) found = b;
  });
  return found;
}

std::vector<std::string> UiScan::Texts(eng::GameObject& root) {
  std::vector<std::string> out;
  Each(root, [&](eng::GameObject& o) {
    if (eng::Text* t = o.Get<eng::Text>()) out.push_back(t->text);
  });
  return out;
}

bool UiScan::HasText(eng::GameObject& root, const std::string& fragment) {
  for (const std::string& t : Texts(root))
    if (t.find(fragment) != std::string::npos) return true;
  return false;
}

bool UiScan::Inside(const eng::GameObject& o, eng::Vec2 p, float margin) {
  const eng::Vec2 c = Centre(o);
  const eng::Vec2 s = o.Size();
  // Edges count as inside. A width of 100 with margin 10 accepts 40 either side of the centre; a
  // margin above half the size accepts nothing.
  return std::abs(p.x - c.x) <= s.x / 2 - margin && std::abs(p.y - c.y) <= s.y / 2 - margin;
}

double UiScan::NumberIn(const std::string& text) {
  size_t start = text.rfind('+');
  start = start == std::string::npos ? 0 : start + 1;
  // A '-' also stops the scan so that strtod reads the sign; strtod itself ends at the '%', so "Lv
  // 3 +25.00%" gives 25.
  while (start < text.size() && !(text[start] >= '0' && text[start] <= '9') && text[start] != '-')
    ++start;
  if (start >= text.size()) return 0;
  return std::strtod(text.c_str() + start, nullptr);
}

}  // namespace autoplay
