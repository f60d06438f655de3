#include "desktop/ScriptedPointer.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/ui.h"

namespace desk {
namespace {

// The n-th (1-based) live, active object named `name` under `from` (itself excluded).
eng::GameObject* NthBelow(eng::GameObject& from, const std::string& name, int& n) {
  for (eng::GameObject* c : from.Children()) {
    if (!c || !c->IsAlive() || !c->ActiveSelf()) continue;
    if (c->Name() == name && --n == 0) return c;
    if (eng::GameObject* hit = NthBelow(*c, name, n)) return hit;
  }
  return nullptr;
}

// "Plus#2" -> ("Plus", 2); "Plus" -> ("Plus", 1)
std::pair<std::string, int> Segment(const std::string& s) {
  const size_t hash = s.rfind('#');
  if (hash == std::string::npos) return {s, 1};
  const int n = std::atoi(s.c_str() + hash + 1);
  return {s.substr(0, hash), n > 0 ? n : 1};
}

}  // namespace

eng::GameObject* FindByPath(eng::Runtime& rt, const std::string& path) {
  if (path.find('/') == std::string::npos && path.find('#') == std::string::npos)
    return rt.Find(path);
  std::vector<std::string> parts;
  for (size_t at = 0; at <= path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  // The first name is a root of the scene or a panel of the overlay.
  auto [first, nth] = Segment(parts[0]);
  eng::GameObject* o = nullptr;
  for (eng::GameObject* root : rt.Roots())
    if (!o && root && root->IsAlive() && root->ActiveSelf() && root->Name() == first && --nth == 0)
      o = root;
  if (!o) o = NthBelow(rt.Overlay(), first, nth);
  for (size_t i = 1; o && i < parts.size(); ++i) {
    auto [name, n] = Segment(parts[i]);
    o = NthBelow(*o, name, n);
  }
  return o;
}

ScriptedPointer::ScriptedPointer(int screenW, int screenH, std::vector<std::string> clicks)
    : w_(float(screenW)), h_(float(screenH)), clicks_(std::move(clicks)) {}

PointerSample ScriptedPointer::SweepAt(float seconds) const {
  PointerSample s;
  s.position = {w_ / 2 + w_ * 0.38f * std::sin(seconds * 1.7f), h_ * 0.2f};
  s.held = seconds >= 0.5f;
  return s;
}

PointerSample ScriptedPointer::Next(eng::Runtime& rt, float dt) {
  if (ClicksDone()) {
    PointerSample s = SweepAt(sweepTime_);
    sweepTime_ += dt;
    ++sweepFrames_;
    return s;
  }
  switch (phase_) {
    case Phase::Wait: {
      if (--wait_ > 0) break;
      eng::GameObject* o = FindByPath(rt, clicks_[next_]);
      auto* b = o ? o->Get<eng::Button>() : nullptr;
      if (!o || !o->Active() || !b || !b->interactable) {
        wait_ = kWaitFrames;
        break;
      }
      target_ = o->Id();
      eng::Vec3 c = o->WorldPosition();
      at_ = {c.x, c.y};
      phase_ = Phase::Pressed;
      return {true, at_};
    }
    case Phase::Pressed:
      phase_ = Phase::Released;
      return {false, at_};
    case Phase::Released: {
      // The release was delivered in the last frame: did it click the button?
      // (By id: a button that closes its own screen is already dead by now.)
      if (rt.LastClickedId() == target_) {
        rt.Logger().Info("pointer script: clicked " + clicks_[next_]);
        ++next_;
      }
      phase_ = Phase::Wait;
      wait_ = kWaitFrames;
      break;
    }
  }
  return {false, at_};
}

}  // namespace desk
