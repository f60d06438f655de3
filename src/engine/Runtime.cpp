/*
 * Drives the game world frame by frame and keeps its objects, scenes, templates and timers.
 * Runtime::Step runs queued tasks, pointer input, first-frame hooks, contacts, frame hooks,
 * delayed destructions and the end-of-frame cleanup, in that order. Objects live in a slot table
 * and are named by index and generation, so an id kept after its object is freed no longer
 * resolves. Destroy marks a subtree dead and FreeDestroyed gives back its memory later, which lets
 * running hooks finish with the pointers they hold. Scene and template builders fill a batch,
 * whose components get OnCreate after the builder returns.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <utility>

#include "engine/RuntimeImpl.h"
#include "platform/assert.h"
#include "platform/compat.h"
#include "platform/ui.h"

#if defined(SB_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
// Memory of recycled objects is marked unusable, so AddressSanitizer reports a stale pointer into
// it instead of letting it read old data.
#define SB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SB_POISON(p, n) static_cast<void>(0)
#define SB_UNPOISON(p, n) static_cast<void>(0)
#endif

namespace eng {

namespace {

// Delayed destructions compare accumulated float steps: allow for their rounding.
constexpr double kDueSlack = 1e-6;

// "Popup/Shop" gives "Shop"; a path without a slash is returned whole.
std::string LastSegment(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------- Impl: object table

Runtime::Impl::Impl(Runtime& r, RuntimeConfig c) : rt(r), cfg(std::move(c)), rng(cfg.seed) {
  // Slot 0 is not handed out, because Holds treats index 0 as no object.
  slots.resize(1);
}

Runtime::Impl::~Impl() {
  for (Slot& s : slots)  // Shutdown freed every object; anything left goes now
    if (s.obj) RecycleObject(std::exchange(s.obj, nullptr));
  // The destructors of these blocks have already run, so just the raw memory is released.
  for (void* p : spareObjects) {
    SB_UNPOISON(p, sizeof(GameObject));
    ::operator delete(p);
  }
}

GameObject* Runtime::Impl::MakeObject(ObjectId id, std::string name, GameObject* parent) {
  void* p;
  if (spareObjects.empty()) {
    p = ::operator new(sizeof(GameObject));
  } else {
    p = spareObjects.back();
    spareObjects.pop_back();
    SB_UNPOISON(p, sizeof(GameObject));
  }
  return new (p) GameObject(rt, id, std::move(name), parent);
}

// Ends the object's life but keeps its block for MakeObject. Callers empty the slot with
// std::exchange in the same call, so the table no longer points at the object when its destructor
// runs.
void Runtime::Impl::RecycleObject(GameObject* o) {
  o->~GameObject();
  SB_POISON(o, sizeof(GameObject));
  spareObjects.push_back(o);
}

GameObject& Runtime::Impl::NewObject(std::string name, GameObject* parent) {
  uint32_t index;
  // A freed slot is used again under the generation FreeSubtree has raised: if slot 5 was freed at
  // generation 2, its next object gets {5, 3} and the old id {5, 2} still finds nothing.
  if (!freeSlots.empty()) {
    index = freeSlots.back();
    freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  Slot& slot = slots[index];
  slot.obj = MakeObject(ObjectId{index, slot.generation}, std::move(name), parent);
  // born grows with each creation, so it orders siblings even when slots are reused. Precedes
  // relies on it and on depth.
  slot.born = ++births;
  slot.depth = parent ? slots[parent->id_.index].depth + 1 : 0;
  GameObject& o = *slot.obj;
  if (parent) {
    // Three fit malloc's smallest block as well as one: most parents have one to three.
    if (parent->children_.capacity() == 0) parent->children_.reserve(3);
    parent->children_.push_back(&o);
    if (!parent->alive_) o.alive_ = false;  // freed together with its dead parent
  } else {
    roots.push_back(&o);
  }
  if (parent)
    parent->Changed();
  else
    ++rt.treeVersion_;
  return o;
}

// True while the object's memory exists, even if it is already marked dead; Find(ObjectId) adds
// the alive check.
bool Runtime::Impl::Holds(ObjectId id) const {
  return id.index != 0 && id.index < slots.size() && slots[id.index].obj &&
         slots[id.index].generation == id.generation;
}

// Flags the whole subtree with an explicit stack, so a deep tree costs no call depth. The objects
// stay in their parents' lists and in memory until they are freed.
void Runtime::Impl::MarkDead(GameObject& o) {
  std::vector<GameObject*>& stack = markScratch;
  stack.assign(1, &o);
  while (!stack.empty()) {
    GameObject* x = stack.back();
    stack.pop_back();
    x->alive_ = false;
    ++x->subtreeVersion_;
    for (GameObject* c : x->children_) stack.push_back(c);
  }
  o.Changed();
  // Has to follow the marking: a task's owner is looked up through Find, which returns null once
  // the owner is marked dead.
  DropOwnedTasks();
}

void Runtime::Impl::DropOwnedTasks() {
  // Just the flag changes here; SweepTasks destroys the task itself at the end of the frame.
  for (TaskRec& t : tasks)
    if (t.life->alive && !rt.Find(t.owner)) t.life->alive = false;
}

// Leaves o in its parent's list or in roots: FreeDestroyed unlinks it before the call, and
// Shutdown clears roots afterwards.
void Runtime::Impl::FreeSubtree(GameObject* o) {
  if (o->parent_)
    o->parent_->Changed();
  else
    ++rt.treeVersion_;
  std::vector<GameObject*>& all = freeScratch;  // destructors below never free objects
  all.assign(1, o);
  // The list grows while it is scanned, which puts each parent ahead of its children for the
  // reverse pass below.
  for (size_t i = 0; i < all.size(); ++i)
    for (GameObject* c : all[i]->children_) all.push_back(c);
  // Children first, so no object outlives its parent's memory.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const uint32_t index = (*it)->id_.index;
    RecycleObject(std::exchange(slots[index].obj, nullptr));
    ++slots[index].generation;
    freeSlots.push_back(index);
  }
  freedSome = true;
}

void Runtime::Impl::FreeDestroyed() {
  while (!destroyed.empty()) {
    std::vector<ObjectId> batch;
    batch.swap(destroyed);
    if (!orderDirty) CutFromOrder(batch);  // while the tree still holds them
    for (ObjectId id : batch) {
      if (!Holds(id)) continue;  // already freed with an ancestor
      GameObject* o = slots[id.index].obj;
      auto& siblings = o->parent_ ? o->parent_->children_ : roots;
      std::erase(siblings, o);
      FreeSubtree(o);
    }
  }
  // The lists below hold component pointers or ids of objects that may just have been freed, so
  // they are purged by id before anyone follows them. The order needs no purge: it was cut above,
  // or orderDirty makes RunFrames rebuild it.
  if (!freedSome) return;
  freedSome = false;
  contacts.Compact([this](ObjectId id) { return Holds(id); });
  std::erase_if(unstarted, [this](const Ref& r) { return !Holds(r.id); });
  std::erase_if(orderAdded, [this](const Ref& r) { return !Holds(r.id); });
  std::erase_if(delayed, [this](const Delayed& d) { return !Holds(d.id); });
}

// ---------------------------------------------------------------- Impl: creation

// The hooks run millions of times: the guard is a try block around the call, inlined, and the
// rare failure is logged out of line.
template <class Fn>
void Runtime::Impl::Guard(Component& c, const char* hook, Fn&& fn) {
  try {
    fn();
  } catch (...) {
    HookFailed(c, hook);
  }
}

void Runtime::Impl::HookFailed(Component& c, const char* hook) {
  try {
    // Rethrows the exception that Guard is still handling in order to learn its type, so this
    // function works only when called from inside a catch block.
    throw;
  } catch (const std::exception& e) {
    rt.Logger().Error(std::string("Exception in ") + hook + " of " + c.Object().Name() + ": " +
                      e.what());
  } catch (...) {
    rt.Logger().Error(std::string("Exception in ") + hook + " of " + c.Object().Name());
  }
}

void Runtime::Impl::Create(Component& c) {
  if (c.created_) return;
  // Set before the hook runs, so a component reached both by the tree walk and through the batch's
  // added list is created once. An OnCreate that throws is not tried again.
  c.created_ = true;
  Guard(c, "OnCreate", [&] { c.OnCreate(); });
}

void Runtime::Impl::Attached(Component& c) {
  GameObject& o = *c.object_;
  // While orderDirty is set, the coming RebuildOrder finds the component in the tree by itself.
  if (c.runsFrames_ && o.alive_ && !orderDirty) orderAdded.push_back({&c, o.id_});
  // Collider is final: its exact class says it (Add sets the class of every component).
  if (c.typeKey_ == &TypeKey<Collider>) contacts.Add(static_cast<Collider*>(&c));
  if (c.startsFrames_) unstarted.push_back({&c, o.id_});
  if (!o.alive_) {
    c.started_ = true;  // never created: a dead object's new component gets no hooks at all
    return;
  }
  // Inside a batch OnCreate waits for CloseBatch, when the builder has finished the tree; outside
  // one it runs before Attach returns.
  if (!batches.empty())
    batches.back().added.push_back({&c, o.id_});
  else
    Create(c);
}

void Runtime::Impl::OpenBatch() {
  // A batch's lists are used again (a spawn is a few objects, and there are many).
  if (spareBatches.empty()) {
    batches.emplace_back();
  } else {
    batches.push_back(std::move(spareBatches.back()));
    spareBatches.pop_back();
  }
}

void Runtime::Impl::CloseBatch() {
  // The batch leaves the stack before any hook runs. What a hook attaches then goes to the
  // enclosing batch, or is created at once when there is none.
  Batch b = std::move(batches.back());
  batches.pop_back();
  // Hierarchy order, root first. Components and children added meanwhile are reached too.
  // OnCreate may spawn, so each nested close takes its own stack.
  std::vector<GameObject*> stack;
  if (!spareStacks.empty()) {
    stack.swap(spareStacks.back());
    spareStacks.pop_back();
  }
  stack.assign(b.roots.rbegin(), b.roots.rend());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->alive_) continue;
    // Size and alive_ are read again on each turn, because OnCreate may attach further components
    // or destroy its own object, which ends the loop.
    for (size_t i = 0; i < o->components_.size() && o->alive_; ++i) Create(*o->components_[i]);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  // Components the batch added elsewhere (to objects outside its tree).
  for (const Ref& r : b.added)
    if (Holds(r.id) && slots[r.id.index].obj->alive_) Create(*r.c);
  spareStacks.push_back(std::move(stack));
  b.roots.clear();
  b.added.clear();
  spareBatches.push_back(std::move(b));
}

// ---------------------------------------------------------------- Impl: frame steps

void Runtime::Impl::RunFirstFrames() {
  unstartedScratch.clear();
  // Swapped out first, so components attached by an OnFirstFrame gather in the emptied list and
  // wait for the next frame instead of growing the one being read.
  unstartedScratch.swap(unstarted);
  for (const Ref& r : unstartedScratch) {
    if (!Holds(r.id)) continue;
    Component& c = *r.c;
    GameObject& o = *c.object_;
    if (c.started_ || !o.alive_) continue;
    if (!c.created_ || !o.Active()) {
      unstarted.push_back(r);  // waits until its object is active
      continue;
    }
    c.started_ = true;
    Guard(c, "OnFirstFrame", [&] { c.OnFirstFrame(); });
  }
  unstartedScratch.clear();
}

void Runtime::Impl::RunContacts() {
  // Pairs are found among the objects live at the start of the step. Every pair found is
  // delivered to both sides, even to a side an earlier pair destroyed: it stays present until
  // the frame ends (a block broken by the first shot of a volley still meets the rest of it).
  contacts.Step(began);
  auto present = [this](ObjectId id) { return Holds(id) ? slots[id.index].obj : nullptr; };
  auto deliver = [this](GameObject& self, GameObject& other) {
    // Counted once, so a component attached by a handler is not called for this pair. A handler
    // that deactivates self ends the remaining calls.
    const size_t n = self.components_.size();
    for (size_t i = 0; i < n && self.Active(); ++i) {
      Component& c = *self.components_[i];
      if (c.created_) Guard(c, "OnContact", [&] { c.OnContact(other); });
    }
  };
  for (const auto& [ia, ib] : began) {
    GameObject* a = present(ia);
    GameObject* b = present(ib);
    if (!a || !b || !a->Active() || !b->Active()) continue;
    deliver(*a, *b);
    deliver(*b, *a);
  }
}

// Walks the tree depth first, parents before children and siblings as they were made, with the
// overlay last. Precedes must describe this same order, because the binary searches in MergeAdded
// and CutFromOrder depend on the two agreeing.
void Runtime::Impl::RebuildOrder() {
  order.clear();
  orderAdded.clear();
  walk.clear();
  walk.push_back(overlay);
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) walk.push_back(*it);
  while (!walk.empty()) {
    GameObject* o = walk.back();
    walk.pop_back();
    if (!o->alive_) continue;
    for (auto& c : o->components_)
      if (c->runsFrames_) order.push_back({c.get(), o->id_});
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) walk.push_back(*it);
  }
  orderDirty = false;
}

bool Runtime::Impl::Precedes(const GameObject* a, const GameObject* b) const {
  if (a == b) return false;
  const GameObject *x = a, *y = b;
  // The deeper object is raised to the other's depth, then both climb until they share a parent;
  // two roots share the null one, which ends the climb. With a at depth 3 and b at depth 1, x
  // rises twice, and if it lands on b, then b holds a and the answer is false.
  uint32_t dx = slots[a->id_.index].depth, dy = slots[b->id_.index].depth;
  for (; dx > dy; --dx) x = x->parent_;
  for (; dy > dx; --dy) y = y->parent_;
  if (x == y) return x == a;  // one holds the other: the holder comes first
  while (x->parent_ != y->parent_) {
    x = x->parent_;
    y = y->parent_;
  }
  // Siblings (or roots) in the order they were made; the Overlay after every root.
  auto born = [this](const GameObject* o) {
    return o == overlay ? UINT64_MAX : slots[o->id_.index].born;
  };
  return born(x) < born(y);
}

void Runtime::Impl::MergeAdded() {
  // Many at once (a scene, a big panel): one walk costs less than placing each.
  if (orderAdded.size() > 64 && orderAdded.size() > order.size() / 4) {
    // With 400 entries in the order, 100 additions are still merged one by one and 101 lead here.
    RebuildOrder();
    return;
  }
  std::vector<Placed>& placed = orderPlaced;
  placed.clear();
  const GameObject* last = nullptr;
  size_t at = 0;
  for (const Ref& r : orderAdded) {
    const GameObject* o = r.c->object_;
    if (!o->alive_) continue;  // never runs again
    // Components attached in a row to one object share a place, so the search is repeated only
    // when the object changes.
    if (o != last) {
      // After o's own components and whatever comes before o, before o's children.
      at = static_cast<size_t>(std::partition_point(order.begin(), order.end(),
                                                    [&](const Ref& x) {
                                                      const GameObject* xo = x.c->object_;
                                                      return xo == o || Precedes(xo, o);
                                                    }) -
                               order.begin());
      last = o;
    }
    placed.push_back({at, r});
  }
  orderAdded.clear();
  // Among those placed at one index, hierarchy order; one object's in the order attached.
  // Few at a time: a stable insertion sort.
  auto before = [&](const Placed& a, const Placed& b) {
    if (a.at != b.at) return a.at < b.at;
    const GameObject* ao = a.r.c->object_;
    const GameObject* bo = b.r.c->object_;
    return ao != bo && Precedes(ao, bo);
  };
  for (size_t i = 1; i < placed.size(); ++i) {
    const Placed x = placed[i];
    size_t j = i;
    for (; j > 0 && before(x, placed[j - 1]); --j) placed[j] = placed[j - 1];
    placed[j] = x;
  }
  orderScratch.resize(order.size() + placed.size());
  auto out = orderScratch.begin();
  // Each placed index refers to the old order, so one forward pass merges both lists: with A B C,
  // x placed at 1 and y at 3, the result is A x B C y.
  size_t from = 0;
  for (const Placed& p : placed) {
    out = std::copy(order.begin() + static_cast<std::ptrdiff_t>(from),
                    order.begin() + static_cast<std::ptrdiff_t>(p.at), out);
    *out++ = p.r;
    from = p.at;
  }
  std::copy(order.begin() + static_cast<std::ptrdiff_t>(from), order.end(), out);
  order.swap(orderScratch);
}

void Runtime::Impl::CutFromOrder(const std::vector<ObjectId>& ids) {
  // A subtree's components are one run of the order: from the first not before its root to
  // the first after its last descendant.
  orderCuts.clear();
  for (ObjectId id : ids) {
    if (!Holds(id)) continue;
    const GameObject* r = slots[id.index].obj;
    const uint32_t depth = slots[id.index].depth;
    const auto from = std::partition_point(order.begin(), order.end(),
                                           [&](const Ref& x) { return Precedes(x.c->object_, r); });
    const auto to = std::partition_point(from, order.end(), [&](const Ref& x) {
      const GameObject* p = x.c->object_;
      // Climbs from the entry's object to the depth of r; arriving at r means the entry belongs to
      // the subtree being cut.
      for (uint32_t d = slots[p->id_.index].depth; d > depth; --d) p = p->parent_;
      return p == r || Precedes(x.c->object_, r);
    });
    if (from != to)
      orderCuts.emplace_back(static_cast<size_t>(from - order.begin()),
                             static_cast<size_t>(to - order.begin()));
  }
  if (orderCuts.empty()) return;
  std::sort(orderCuts.begin(), orderCuts.end());
  // Keep what lies between the cuts (which may nest or touch).
  auto out = order.begin() + static_cast<std::ptrdiff_t>(orderCuts[0].first);
  // With ten entries and the cuts [2, 5), [3, 4) and [7, 9), entries 5 and 6 move to place 2 and
  // entry 9 follows them, so 0, 1, 5, 6 and 9 remain.
  size_t keepFrom = orderCuts[0].second;
  for (size_t k = 1; k < orderCuts.size(); ++k) {
    const auto [cutFrom, cutTo] = orderCuts[k];
    if (cutFrom > keepFrom) {
      out = std::copy(order.begin() + static_cast<std::ptrdiff_t>(keepFrom),
                      order.begin() + static_cast<std::ptrdiff_t>(cutFrom), out);
    }
    // A nested cut may end before the one around it; taking the larger end keeps removed entries
    // from being copied back.
    keepFrom = std::max(keepFrom, cutTo);
  }
  out = std::copy(order.begin() + static_cast<std::ptrdiff_t>(keepFrom), order.end(), out);
  order.erase(out, order.end());
}

void Runtime::Impl::RunFrames() {
  // `order` is the hierarchy as this step began: what is added now waits for the next frame.
  if (orderDirty)
    RebuildOrder();
  else if (!orderAdded.empty())
    MergeAdded();
  // Hooks do not disturb this loop: new components go to orderAdded, and destroyed objects stay in
  // memory until EndFrame, so each pointer in the list can still be followed.
  for (const Ref& r : order) {
    Component& c = *r.c;
    GameObject& o = *c.object_;
    if (!o.alive_ || !c.started_ || !o.Active()) continue;
    Guard(c, "OnFrame", [&] { c.OnFrame(); });
  }
}

void Runtime::Impl::RunDelayed() {
  // delayedFirst is no later than the earliest pending time, so a frame with nothing due skips the
  // scan. Thanks to the slack, a timer due at 2.0 fires when the summed steps have reached
  // 1.9999995.
  if (delayed.empty() || delayedFirst > scaledTime + kDueSlack) return;
  delayedFirst = std::numeric_limits<double>::infinity();
  std::vector<ObjectId> due;
  std::erase_if(delayed, [&](const Delayed& d) {
    if (d.due > scaledTime + kDueSlack) {
      delayedFirst = std::min(delayedFirst, d.due);
      return false;
    }
    due.push_back(d.id);
    return true;
  });
  // Find passes over objects that have died another way since they were scheduled.
  for (ObjectId id : due)
    if (GameObject* o = rt.Find(id)) rt.Destroy(*o);
}

void Runtime::Impl::SweepTasks() {
  std::vector<Task::Handle> done;
  std::erase_if(tasks, [&](const TaskRec& t) {
    // A task that is running right now is left for a later sweep, since it must not be destroyed
    // underneath itself.
    if ((t.life->finished || !t.life->alive) && !t.life->running) {
      t.life->alive = false;
      done.push_back(t.h);
      return true;
    }
    return false;
  });
  // Destroyed after the filtering, so code run by a task's own destructors does not meet the list
  // half rearranged.
  for (Task::Handle h : done) h.destroy();
}

void Runtime::Impl::SwitchScene(const std::string& name) {
  auto it = scenes.find(name);
  // An unknown name leaves the current scene in place.
  if (it == scenes.end()) {
    rt.Logger().Error("Unknown scene " + name);
    return;
  }
  // While this is set, Destroy does not offer the old roots to ClosingPictures.
  replacingScene = true;
  for (GameObject* r : std::vector<GameObject*>(roots)) rt.Destroy(*r);
  replacingScene = false;
  FreeDestroyed();
  sceneName = name;
  // Roots from this index on are the ones the builder made. They become the batch's roots even if
  // the builder threw halfway, so what it did build still gets OnCreate.
  const size_t first = roots.size();
  OpenBatch();
  try {
    it->second(rt);
  } catch (const std::exception& e) {
    rt.Logger().Error("Exception while building scene " + name + ": " + e.what());
  } catch (...) {
    rt.Logger().Error("Exception while building scene " + name);
  }
  batches.back().roots.assign(roots.begin() + static_cast<std::ptrdiff_t>(first), roots.end());
  CloseBatch();
}

void Runtime::Impl::EndFrame() {
  FreeDestroyed();
  if (hasPendingScene) {
    // Cleared before the switch, so a LoadScene call made while the new scene is being built stays
    // pending for the next frame.
    hasPendingScene = false;
    SwitchScene(pendingScene);
  }
  // Comes last so that tasks whose owners died in this frame, or with the old scene, go in the
  // same frame.
  SweepTasks();
}

void Runtime::Impl::Shutdown() {
  // Tasks are ended before the objects go, so whatever is destroyed along with a task can still
  // refer to objects in memory.
  queue->Close();
  for (TaskRec& t : tasks) t.life->alive = false;
  std::vector<TaskRec> all;
  all.swap(tasks);
  for (TaskRec& t : all) t.h.destroy();
  for (GameObject* r : roots) r->alive_ = false;
  if (overlay) overlay->alive_ = false;
  std::vector<GameObject*> top(roots);
  if (overlay) top.push_back(overlay);
  for (GameObject* r : top) {
    MarkDead(*r);
    FreeSubtree(r);
  }
  roots.clear();
  overlay = nullptr;
}

// ---------------------------------------------------------------- Runtime

Runtime::Runtime(RuntimeConfig cfg) : impl_(std::make_unique<Impl>(*this, std::move(cfg))) {
  log_.SetEcho(impl_->cfg.echoLog);
  impl_->assets.Scan(impl_->cfg.assetsDir, log_);
  GameObject& ov = impl_->NewObject("Overlay", nullptr);
  // NewObject has just appended the overlay to roots. It is taken out again so that a scene
  // switch, which destroys every root, leaves it standing.
  impl_->roots.pop_back();
  impl_->overlay = &ov;
  const float w = static_cast<float>(impl_->cfg.screenWidth);
  const float h = static_cast<float>(impl_->cfg.screenHeight);
  ov.SetAnchoredPosition({w / 2, h / 2});
  ov.SetSize({w, h});
}

Runtime::~Runtime() {
  impl_->Shutdown();
}

void Runtime::Step(float realDt) {
  Impl& in = *impl_;
  if (!SB_ASSERT(log_, !in.inFrame, "Step called from inside a frame; ignored")) return;
  in.inFrame = true;
  ++in.frame;
  // Limits a step to 0.1 seconds and turns negative or non-finite input into 0. After a stall of 3
  // seconds at a time scale of 2, realDt is 0.1 and the scaled step is 0.2.
  const float real = std::isfinite(realDt) && realDt > 0 ? std::min(realDt, 0.1f) : 0.0f;
  in.realDt = real;
  dt_ = real * in.timeScale;
  in.scaledTime += dt_;
  try {
    in.queue->Drain(
        [this](const std::string& what) { log_.Error("Exception in a task: " + what); });
    // A std::exception from input stops here and the rest of the frame still runs; whatever
    // reaches the outer handlers skips the remaining steps, EndFrame included.
    try {
      in.pointer.Step(*this);
    } catch (const std::exception& e) {
      log_.Error(std::string("Exception in input: ") + e.what());
    }
    // RunFrames passes over components that have not started, so running this first lets a new one
    // get OnFirstFrame and its first OnFrame in the same frame.
    in.RunFirstFrames();
    in.RunContacts();
    in.RunFrames();
    in.RunDelayed();
    in.EndFrame();
  } catch (const std::exception& e) {
    log_.Error(std::string("Exception in a frame: ") + e.what());
  } catch (...) {
    log_.Error("Unknown exception in a frame");
  }
  in.inFrame = false;
}

uint64_t Runtime::FrameCount() const {
  return impl_->frame;
}

void Runtime::RegisterScene(const std::string& name, SceneBuilder b) {
  impl_->scenes[name] = std::move(b);
}

void Runtime::LoadScene(const std::string& name) {
  // A further call before the switch replaces the name, so the last one wins.
  impl_->pendingScene = name;
  impl_->hasPendingScene = true;
}

void Runtime::LoadSceneNow(const std::string& name) {
  if (impl_->inFrame) {
    log_.Warn("LoadSceneNow inside a frame; switching at its end");
    LoadScene(name);
    return;
  }
  impl_->FreeDestroyed();
  impl_->SwitchScene(name);
}

const std::string& Runtime::SceneName() const {
  return impl_->sceneName;
}

GameObject& Runtime::CreateRoot(std::string name) {
  return impl_->NewObject(std::move(name), nullptr);
}

const std::vector<GameObject*>& Runtime::Roots() const {
  return impl_->roots;
}

GameObject& Runtime::Overlay() {
  return *impl_->overlay;
}

GameObject* Runtime::Find(const std::string& name) const {
  const Impl& in = *impl_;
  // The roots' own names are compared before any child's, so a root wins over a deeper object of
  // the same name in an earlier tree. The overlay is searched last.
  for (GameObject* r : in.roots)
    if (r->alive_ && r->name_ == name) return r;
  for (GameObject* r : in.roots)
    if (r->alive_)
      if (GameObject* f = r->FindChild(name)) return f;
  if (!in.overlay) return nullptr;
  if (in.overlay->name_ == name) return in.overlay;
  return in.overlay->FindChild(name);
}

GameObject* Runtime::Find(ObjectId id) const {
  if (!impl_->Holds(id)) return nullptr;
  GameObject* o = impl_->slots[id.index].obj;
  return o->alive_ ? o : nullptr;
}

namespace {

// An active object in o's tree (o included) that pops out when it closes.
bool HoldsPopOut(const GameObject& o) {
  if (!o.IsAlive() || !o.ActiveSelf()) return false;
  if (const auto* p = o.Get<Presentation>(); p && p->popOut) return true;
  for (const GameObject* c : o.Children())
    if (c && HoldsPopOut(*c)) return true;
  return false;
}

}  // namespace

void Runtime::Destroy(GameObject& o) {
  // Destroying an object twice, or one below a parent already destroyed, does nothing.
  if (!o.alive_) return;
  if (!SB_ASSERT(log_, &o != impl_->overlay, "The Overlay root cannot be destroyed")) return;
  if (!impl_->replacingScene) {
    auto it = shared_.find(&TypeKey<ClosingPictures>);
    if (it != shared_.end()) {
      const auto& pictures = *static_cast<const ClosingPictures*>(it->second.get());
      // Called before MarkDead, while the closing tree still counts as alive.
      if (pictures.take && HoldsPopOut(o)) pictures.take(o);
    }
  }
  impl_->MarkDead(o);
  // The id is queued rather than a pointer, so FreeDestroyed can tell when the object has already
  // gone with an ancestor.
  impl_->destroyed.push_back(o.id_);
}

void Runtime::Destroy(GameObject& o, float seconds) {
  // Written as a negation so that NaN, like zero or a negative delay, destroys at once.
  if (!(seconds > 0)) {
    Destroy(o);
    return;
  }
  if (!o.alive_) return;
  // Counted in scaled time, so a time scale of 0 holds the timer: at scaledTime 10, a delay of 2
  // is due at 12.
  const double due = impl_->scaledTime + seconds;
  impl_->delayed.push_back({o.id_, due});
  impl_->delayedFirst = std::min(impl_->delayedFirst, due);
}

void Runtime::RegisterTemplate(const std::string& path, TemplateBuilder b) {
  auto& slot = impl_->templates[path];
  if (slot)
    slot->build_ = std::move(b);  // holders of the old Template keep a valid pointer
  else
    slot = std::make_unique<Template>(path, std::move(b));
}

Template* Runtime::LoadTemplate(const std::string& path) {
  auto it = impl_->templates.find(path);
  return it == impl_->templates.end() ? nullptr : it->second.get();
}

GameObject* Runtime::Spawn(Template& t, GameObject* parent) {
  Impl& in = *impl_;
  in.OpenBatch();
  GameObject& root = in.NewObject(LastSegment(t.path_), parent);
  // Registered before the builder runs, so a tree left incomplete by an exception still gets its
  // OnCreate calls.
  in.batches.back().roots.push_back(&root);
  if (t.build_) {
    try {
      t.build_(root);
    } catch (const std::exception& e) {
      log_.Error("Exception while building " + t.path_ + ": " + e.what());
    } catch (...) {
      log_.Error("Exception while building " + t.path_);
    }
  }
  // Applied after the builder, so it replaces the sprite the builder chose, and before CloseBatch,
  // so OnCreate already sees it.
  if (t.hasRootSprite_)
    if (auto* img = root.Get<Image>()) img->sprite = t.rootSprite_;
  in.CloseBatch();
  // The object may already be dead if an OnCreate destroyed it, but it stays in memory until
  // FreeDestroyed runs.
  return &root;
}

const Sprite* Runtime::LoadSprite(const std::string& path) {
  return impl_->assets.FindSprite(path);
}
const Sound* Runtime::LoadSound(const std::string& path) {
  return impl_->assets.FindSound(path);
}
void Runtime::PlaySound(const std::string& path) {
  if (const Sound* s = LoadSound(path)) Dev().PlaySound(*s);
}
void Runtime::SetClickSound(const std::string& path) {
  impl_->clickSound = path;
}
void Runtime::RegisterSprite(const std::string& path, int width, int height) {
  impl_->assets.AddSprite(path, width, height);
}
const std::string& Runtime::AssetsDir() const {
  return impl_->cfg.assetsDir;
}

float Runtime::RealDeltaTime() const {
  return impl_->realDt;
}
float Runtime::TimeScale() const {
  return impl_->timeScale;
}
void Runtime::SetTimeScale(float s) {
  // Negative, infinite and NaN scales pause scaled time just as 0 does; RealDeltaTime is not
  // affected.
  impl_->timeScale = std::isfinite(s) && s > 0 ? s : 0.0f;
}
int Runtime::RandomInt(int a, int b) {
  return impl_->rng.Int(a, b);
}
float Runtime::RandomFloat(float a, float b) {
  return impl_->rng.Float(a, b);
}

void Runtime::SetPointer(bool held, Vec2 pos) {
  impl_->pointer.Sample(held, pos);
}
void Runtime::ScrollWheel(Vec2 pos, float amount) {
  impl_->pointer.Wheel(pos, amount);
}
bool Runtime::PointerHeld() const {
  return impl_->pointer.Held();
}
Vec2 Runtime::PointerPosition() const {
  return impl_->pointer.Position();
}
int Runtime::ScreenWidth() const {
  return impl_->cfg.screenWidth;
}
int Runtime::ScreenHeight() const {
  return impl_->cfg.screenHeight;
}
GameObject* Runtime::LastClicked() const {
  // Null once the clicked object has died, while LastClickedId still returns its id.
  return Find(impl_->pointer.LastClicked());
}
ObjectId Runtime::LastClickedId() const {
  return impl_->pointer.LastClicked();
}

Device& Runtime::Dev() {
  // The silent device stands in when none is set, so callers need no null check.
  return services_.device ? *services_.device : impl_->silentDevice;
}
TaskQueue& Runtime::Tasks() {
  return *impl_->queue;
}

}  // namespace eng
