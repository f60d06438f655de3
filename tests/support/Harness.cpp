/*
 * Drives the runtime by frames and a scripted pointer, and reads labels back from its object tree.
 * Hold and Release just set the pointer, which the runtime sees on a later Step, so Press steps
 * once with it down and once with it up. The text queries share one walk over the roots, then the
 * overlay, which the callback can stop.
 */
#include "support/Harness.h"

#include "content/Content.h"
#include "platform/ui.h"

namespace {

template <class Fn>
void ForEachLabel(const eng::Runtime& rt, Fn fn) {
  auto& r = const_cast<eng::Runtime&>(rt);
  std::vector<eng::GameObject*> tops(r.Roots().begin(), r.Roots().end());
  tops.push_back(&r.Overlay());
  for (eng::GameObject* top : tops) {
    if (!top->IsAlive()) continue;
    for (eng::Text* t : top->GetAllInChildren<eng::Text>())
      if (t->Object().Active())
        if (fn(*t)) return;
  }
}

}  // namespace

namespace {
eng::RuntimeConfig Quiet(eng::RuntimeConfig c) {
  c.echoLog = false;
  return c;
}
}  // namespace

Harness::Harness(Options o, eng::RuntimeConfig cfg) : rt(Quiet(std::move(cfg))) {
  if (o & WithContent) RegisterContent(rt);
}

void Harness::Step(int frames) {
  for (int i = 0; i < frames; ++i) rt.Step(step);
}

void Harness::StepSeconds(float seconds) {
  // Adding 0.5 rounds to the nearest frame: at 1/60 s, 0.05 s gives 3 frames, while 0.001 s gives
  // 0 and is raised to one.
  const int frames = static_cast<int>(seconds / step + 0.5f);
  Step(frames < 1 ? 1 : frames);
}

void Harness::Hold(eng::Vec2 pos) {
  rt.SetPointer(true, pos);
}
void Harness::Release() {
  rt.SetPointer(false, rt.PointerPosition());
}

bool Harness::Press(eng::GameObject& o) {
  // Taken before the click, because its handler may destroy the object; afterwards the id alone is
  // compared.
  const eng::ObjectId id = o.Id();
  const eng::Vec3 c = o.WorldPosition();
  rt.SetPointer(true, {c.x, c.y});
  Step();
  rt.SetPointer(false, {c.x, c.y});
  Step();
  return rt.LastClickedId() == id;
}

bool Harness::Press(const std::string& name) {
  eng::GameObject* o = rt.Find(name);
  return o && Press(*o);
}

std::vector<std::string> Harness::Texts() const {
  std::vector<std::string> out;
  ForEachLabel(rt, [&](const eng::Text& t) {
    out.push_back(t.text);
    return false;
  });
  return out;
}

bool Harness::HasText(const std::string& fragment) const {
  return FindText(fragment) != nullptr;
}

eng::GameObject* Harness::FindText(const std::string& fragment) const {
  eng::GameObject* found = nullptr;
  ForEachLabel(rt, [&](const eng::Text& t) {
    if (t.text.find(fragment) == std::string::npos) return false;
    found = &t.Object();
    return true;
  });
  return found;
}
