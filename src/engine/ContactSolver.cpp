#include "engine/ContactSolver.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace eng {

namespace {
uint64_t KeyOf(ObjectId id) { return (uint64_t{id.generation} << 32) | id.index; }
ObjectId IdOf(uint64_t k) {
  return ObjectId{static_cast<uint32_t>(k & 0xffffffffu), static_cast<uint32_t>(k >> 32)};
}
}  // namespace

void ContactSolver::Add(Collider* c) { colliders_.push_back({c, c->Object().Id()}); }

void ContactSolver::Clear() {
  colliders_.clear();
  previous_.clear();
}

void ContactSolver::Compact(const std::function<bool(ObjectId)>& held) {
  std::erase_if(colliders_, [&](const Entry& e) { return !held(e.id); });
}

void ContactSolver::Step(const Runtime& rt, std::vector<Pair>& began) {
  began.clear();
  boxes_.clear();
  for (const Entry& e : colliders_) {
    const GameObject* o = rt.Find(e.id);
    if (!o || !o->Active()) continue;
    const Vec3 p = o->WorldPosition();
    const Vec2 s = o->Size();
    const float hw = 0.5f * s.x * e.c->scale.x, hh = 0.5f * s.y * e.c->scale.y;
    boxes_.push_back({p.x - std::abs(hw), p.x + std::abs(hw), p.y - std::abs(hh),
                      p.y + std::abs(hh), KeyOf(e.id), e.id});
  }
  std::sort(boxes_.begin(), boxes_.end(), [](const Box& a, const Box& b) {
    return a.minX < b.minX || (a.minX == b.minX && a.key < b.key);
  });

  current_.clear();
  open_.clear();
  for (uint32_t i = 0; i < boxes_.size(); ++i) {
    const Box& b = boxes_[i];
    // Boxes that end at or before this one begins can overlap nothing further to the right.
    std::erase_if(open_, [&](uint32_t j) { return boxes_[j].maxX <= b.minX; });
    for (uint32_t j : open_) {
      const Box& o = boxes_[j];
      if (o.key == b.key) continue;  // one object with two colliders
      if (b.minY < o.maxY && o.minY < b.maxY)
        current_.push_back(o.key < b.key ? Key{o.key, b.key} : Key{b.key, o.key});
    }
    open_.push_back(i);
  }
  std::sort(current_.begin(), current_.end());
  current_.erase(std::unique(current_.begin(), current_.end()), current_.end());

  began_.clear();
  std::set_difference(current_.begin(), current_.end(), previous_.begin(), previous_.end(),
                      std::back_inserter(began_));
  for (const Key& k : began_) began.push_back({IdOf(k.first), IdOf(k.second)});
  previous_.swap(current_);
}

}  // namespace eng
