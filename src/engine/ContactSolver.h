#pragma once
// Finds the collider pairs that began to overlap since the previous contact step. Broadphase: a
// sweep over the boxes sorted by their lower edge, which on a game field (rows of blocks, volleys
// side by side) tests a few neighbours per box; when the boxes crowd into the same heights it
// gives up after a budget and a uniform grid over the colliders' bounds (cells about the mean
// collider size, at most ~4 per collider, filled by a counting sort) does the step, so the cost
// follows colliders + pairs sharing a cell, not n², whatever the layout.
//
// The colliders are kept in the order of their lower edges at the last step: things move a
// little per frame, so the next step's boxes come nearly sorted and an insertion sort orders
// them in about one pass (a full sort when they come far out of order).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/contacts.h"

namespace eng {

class ContactSolver {
 public:
  using Pair = std::pair<ObjectId, ObjectId>;

  void Add(Collider* c);  // called when a Collider is attached
  // One contact step over the live, active colliders. `began` receives the new pairs, ordered
  // by their objects' ids (the lower id first), so delivery is deterministic.
  void Step(std::vector<Pair>& began);
  // Drops the colliders whose objects were freed (`held(id)` false). The runtime calls it
  // after every free, so each collider's object is in memory whenever Step runs.
  template <class Held>
  void Compact(const Held& held) {
    std::erase_if(colliders_, [&](const Entry& e) { return !held(e.id); });
  }
  void Clear();
  size_t Count() const { return colliders_.size(); }

 private:
  struct Entry {
    Collider* c;
    GameObject* o;
    ObjectId id;
  };
  struct Box {
    float minX, maxX, minY, maxY;
    uint64_t key;
    uint32_t entry;  // index in colliders_
  };
  using Key = std::pair<uint64_t, uint64_t>;

  std::vector<Entry> colliders_;  // in the order of their lower edges at the last step
  std::vector<Box> boxes_;        // this step's boxes, sorted by their lower edge
  void SortBoxes();
  void KeepOrder();      // colliders_ in the order of boxes_, the rest after them
  bool SweepOverlaps();  // fills current_ from boxes_; false when it gave up (see the source)
  void FindOverlaps();   // fills current_ from boxes_ through a grid
  std::vector<uint32_t> unboxed_;       // colliders_ without a box this step
  size_t movedFrom_ = 0, movedTo_ = 0;  // the boxes SortBoxes moved lie in [from, to)
  std::vector<Entry> reordered_;

  std::vector<uint32_t> cellStart_, cellFill_, cellBoxes_;  // reused grid buckets
  std::vector<Key> current_, previous_;
  std::vector<Key> began_;
};

}  // namespace eng
