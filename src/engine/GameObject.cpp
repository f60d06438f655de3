/*
 * Implements a node of the object tree: activity inherited from ancestors, positions stored
 * relative to the parent, name search and component attachment. New children and attached
 * components are handed on to the runtime's Impl. Activity is cached per object and stamped with a
 * runtime-wide epoch.
 */
#include "engine/RuntimeImpl.h"

namespace eng {

GameObject::GameObject(Runtime& rt, ObjectId id, std::string name, GameObject* parent)
    : rt_(&rt), id_(id), parent_(parent), name_(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::RecomputeActive() const {
  activeCached_ = active_ && (!parent_ || parent_->Active());
  activeEpoch_ = rt_->activityEpoch_;
  return activeCached_;
}

void GameObject::SetActive(bool a) {
  if (a == active_) return;
  active_ = a;
  ++rt_->activityEpoch_;
  Changed();
}

void GameObject::SetWorldPosition(Vec3 p) {
  const Vec3 base = parent_ ? parent_->WorldPosition() : Vec3{};
  local_ = {p.x - base.x, p.y - base.y, p.z - base.z};
}

GameObject& GameObject::AddChild(std::string name) {
  return rt_->In().NewObject(std::move(name), this);
}

GameObject* GameObject::FindChild(const std::string& name) const {
  // Pushing in reverse makes the stack pop children in order, so the first match in a depth-first
  // walk wins; a dead object hides its whole subtree.
  std::vector<GameObject*> stack(children_.rbegin(), children_.rend());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->alive_) continue;
    if (o->name_ == name) return o;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->object_ = this;
  if (components_.capacity() == 0) components_.reserve(3);  // as children_ (see NewObject)
  components_.push_back(std::move(c));
  Changed();
  rt_->In().Attached(*components_.back());
}

}  // namespace eng
