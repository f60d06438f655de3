#pragma once
// Finds the collider pairs that began to overlap since the previous contact step. Broadphase: a
// sweep over the boxes sorted by their lower edge, which on a game field (rows of blocks, volleys
// side by side) tests a few neighbours per box; when the boxes crowd into the same heights it
// gives up after a budget and a uniform grid over the colliders' bounds (cells about the mean
// collider size, at most ~4 per collider, filled by a counting sort) does the step, so the cost
// follows colliders + pairs sharing a cell, not n², whatever the layout.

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
  void Step(const Runtime& rt, std::vector<Pair>& began);
  // Drops the colliders whose objects were freed (`held(id)` false).
  void Compact(const std::function<bool(ObjectId)>& held);
  void Clear();
  size_t Count() const { return colliders_.size(); }

 private:
  struct Entry {
    Collider* c;
    ObjectId id;
  };
  struct Box {
    float minX, maxX, minY, maxY;
    uint64_t key;
    ObjectId id;
  };
  using Key = std::pair<uint64_t, uint64_t>;

  std::vector<Entry> colliders_;
  std::vector<Box> boxes_;
  bool SweepOverlaps();  // fills current_ from boxes_; false when it gave up (see the source)
  void FindOverlaps();   // fills current_ from boxes_ through a grid
  std::vector<std::pair<float, uint32_t>> byMinY_;  // (lower edge, box) for the sweep

  std::vector<uint32_t> cellStart_, cellFill_, cellBoxes_;  // reused grid buckets
  std::vector<Key> current_, previous_;
  std::vector<Key> began_;
};

}  // namespace eng
