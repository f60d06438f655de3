#include "engine/ContactSolver.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace eng {

namespace {
uint64_t KeyOf(ObjectId id) {
  return (uint64_t{id.generation} << 32) | id.index;
}
ObjectId IdOf(uint64_t k) {
  return ObjectId{static_cast<uint32_t>(k & 0xffffffffu), static_cast<uint32_t>(k >> 32)};
}
}  // namespace

void ContactSolver::Add(Collider* c) {
  colliders_.push_back({c, &c->Object(), c->Object().Id()});
}

void ContactSolver::Clear() {
  colliders_.clear();
  previous_.clear();
}

void ContactSolver::SortBoxes() {
  // Insertion sort: the boxes come in last step's order, so few move and none far. A layout
  // that changed a lot (a scene's first step, a teleport) goes to std::sort past a budget.
  const size_t n = boxes_.size();
  size_t budget = 4 * n + 64;
  movedFrom_ = n;
  movedTo_ = 0;
  for (size_t i = 1; i < n; ++i) {
    if (!(boxes_[i].minY < boxes_[i - 1].minY)) continue;
    const Box x = boxes_[i];
    size_t j = i;
    do {
      boxes_[j] = boxes_[j - 1];
      --j;
    } while (j > 0 && x.minY < boxes_[j - 1].minY && --budget > 0);
    boxes_[j] = x;
    movedFrom_ = std::min(movedFrom_, j);
    movedTo_ = i + 1;
    if (budget == 0) {
      std::sort(boxes_.begin(), boxes_.end(), [](const Box& a, const Box& b) {
        return a.minY < b.minY || (a.minY == b.minY && a.entry < b.entry);
      });
      movedFrom_ = 0;
      movedTo_ = n;
      return;
    }
  }
}

void ContactSolver::KeepOrder() {
  if (unboxed_.empty() || unboxed_.front() == boxes_.size()) {
    // The usual step: the colliders without a box are already last, so only the boxes the
    // sort moved change places.
    reordered_.clear();
    for (size_t j = movedFrom_; j < movedTo_; ++j) {
      reordered_.push_back(colliders_[boxes_[j].entry]);
      boxes_[j].entry = static_cast<uint32_t>(j);
    }
    std::copy(reordered_.begin(), reordered_.end(),
              colliders_.begin() + static_cast<std::ptrdiff_t>(movedFrom_));
    return;
  }
  reordered_.clear();
  for (Box& b : boxes_) {
    reordered_.push_back(colliders_[b.entry]);
    b.entry = static_cast<uint32_t>(reordered_.size() - 1);
  }
  for (uint32_t i : unboxed_) reordered_.push_back(colliders_[i]);
  colliders_.swap(reordered_);
}

bool ContactSolver::SweepOverlaps() {
  // Boxes by their lower edge; each is tested against the boxes that start below its upper
  // edge. A game field's boxes share heights only a row or a volley at a time, so this costs
  // a few tests per box; a crowd that shares heights gives up after a budget (the grid then
  // takes over, whatever the layout). The budget is counted after each box's run rather than
  // for every candidate: it gives up on the same layouts, a run later (and the grid then finds
  // every pair again).
  size_t budget = 8 * boxes_.size() + 64;
  const size_t n = boxes_.size();
  // A last box above everything ends every box's run without a test of the index.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  boxes_.push_back({kInf, kInf, kInf, kInf, 0, 0});
  const Box* const first = boxes_.data();  // the pairs' list is another vector: it stays
  for (const Box* a = first; a != first + n; ++a) {
    // a's edges in registers: the pairs' stores could otherwise be taken to change them.
    const float aMinX = a->minX, aMaxX = a->maxX, aMinY = a->minY, aMaxY = a->maxY;
    const uint64_t aKey = a->key;
    const Box* b = a + 1;
    for (; b->minY < aMaxY; ++b) {
      // Most candidates miss sideways: that test first. b starts below a's upper edge (the
      // loop's test) and not below a's lower edge (the order), so only a.minY < b.maxY is left
      // (it fails for a flat b at a's lower edge).
      if (!(aMinX < b->maxX && b->minX < aMaxX)) continue;
      if (aKey == b->key || !(aMinY < b->maxY)) continue;  // one object with two colliders
      current_.push_back(aKey < b->key ? Key{aKey, b->key} : Key{b->key, aKey});
    }
    const size_t tested = static_cast<size_t>(b - a - 1);
    if (tested > budget) {
      boxes_.pop_back();
      return false;
    }
    budget -= tested;
  }
  boxes_.pop_back();
  return true;
}

void ContactSolver::FindOverlaps() {
  // Grid over the boxes' bounds; cells about the mean box size, fewer than ~4 per box.
  float loX = boxes_[0].minX, loY = boxes_[0].minY, hiX = boxes_[0].maxX, hiY = boxes_[0].maxY;
  double extent = 0;
  for (const Box& b : boxes_) {
    loX = std::min(loX, b.minX);
    loY = std::min(loY, b.minY);
    hiX = std::max(hiX, b.maxX);
    hiY = std::max(hiY, b.maxY);
    extent += (b.maxX - b.minX) + (b.maxY - b.minY);
  }
  double cell = std::max(16.0, extent / static_cast<double>(boxes_.size()));
  const double limit = 4.0 * static_cast<double>(boxes_.size()) + 64;
  double gxd, gyd;
  for (;;) {
    gxd = std::floor((static_cast<double>(hiX) - loX) / cell) + 1;
    gyd = std::floor((static_cast<double>(hiY) - loY) / cell) + 1;
    if (gxd * gyd <= limit) break;
    cell *= 2;
  }
  const int gx = static_cast<int>(gxd), gy = static_cast<int>(gyd);
  const float inv = static_cast<float>(1.0 / cell);
  auto cellX = [&](float x) { return std::min(gx - 1, static_cast<int>((x - loX) * inv)); };
  auto cellY = [&](float y) { return std::min(gy - 1, static_cast<int>((y - loY) * inv)); };

  // Counting sort of (cell, box) entries: linear, and boxes stay in index order in a cell.
  cellStart_.assign(static_cast<size_t>(gx) * gy + 1, 0);
  for (const Box& b : boxes_)
    for (int cy = cellY(b.minY); cy <= cellY(b.maxY); ++cy)
      for (int cx = cellX(b.minX); cx <= cellX(b.maxX); ++cx) ++cellStart_[cy * gx + cx + 1];
  for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
  cellFill_.assign(cellStart_.begin(), cellStart_.end() - 1);
  cellBoxes_.resize(cellStart_.back());
  for (uint32_t i = 0; i < boxes_.size(); ++i) {
    const Box& b = boxes_[i];
    for (int cy = cellY(b.minY); cy <= cellY(b.maxY); ++cy)
      for (int cx = cellX(b.minX); cx <= cellX(b.maxX); ++cx)
        cellBoxes_[cellFill_[cy * gx + cx]++] = i;
  }

  for (int c = 0; c < gx * gy; ++c) {
    const uint32_t from = cellStart_[c], to = cellStart_[c + 1];
    for (uint32_t i = from; i < to; ++i) {
      const Box& a = boxes_[cellBoxes_[i]];
      for (uint32_t k = i + 1; k < to; ++k) {
        const Box& b = boxes_[cellBoxes_[k]];
        if (a.key == b.key) continue;  // one object with two colliders
        if (!(a.minX < b.maxX && b.minX < a.maxX && a.minY < b.maxY && b.minY < a.maxY)) continue;
        // Both boxes cover the cell of their overlap's lower-left corner: count it only there.
        if (cellY(std::max(a.minY, b.minY)) * gx + cellX(std::max(a.minX, b.minX)) != c) continue;
        current_.push_back(a.key < b.key ? Key{a.key, b.key} : Key{b.key, a.key});
      }
    }
  }
}

void ContactSolver::Step(std::vector<Pair>& began) {
  began.clear();
  unboxed_.clear();
  // Written by index into room for every collider, and the list read through locals: stores
  // into a growing vector would otherwise make the compiler read both lists' bounds again for
  // every collider.
  const uint32_t count = static_cast<uint32_t>(colliders_.size());
  boxes_.resize(count);
  Box* const out = boxes_.data();
  const Entry* const entries = colliders_.data();
  uint32_t boxed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& e = entries[i];
    const GameObject* o = e.o;  // in memory: freed objects' colliders are compacted away
    if (!o->IsAlive() || !o->Active()) {
      unboxed_.push_back(i);
      continue;
    }
    const Vec3 p = o->WorldPosition();
    const Vec2 s = o->Size();
    const float hw = 0.5f * s.x * e.c->scale.x, hh = 0.5f * s.y * e.c->scale.y;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(hw) || !std::isfinite(hh)) {
      unboxed_.push_back(i);  // such a box overlaps nothing
      continue;
    }
    out[boxed++] = {p.x - std::abs(hw), p.x + std::abs(hw), p.y - std::abs(hh),
                    p.y + std::abs(hh), KeyOf(e.id),        i};
  }
  boxes_.resize(boxed);
  SortBoxes();
  KeepOrder();
  current_.clear();
  if (boxes_.size() > 1 && !SweepOverlaps()) {
    current_.clear();
    FindOverlaps();
  }
  // The same order as the pair's own operator<, which goes through operator<=> and costs
  // several times more.
  auto less = [](const Key& a, const Key& b) {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
  };
  std::sort(current_.begin(), current_.end(), less);
  current_.erase(std::unique(current_.begin(), current_.end()), current_.end());

  began_.clear();
  std::set_difference(current_.begin(), current_.end(), previous_.begin(), previous_.end(),
                      std::back_inserter(began_), less);
  for (const Key& k : began_) began.push_back({IdOf(k.first), IdOf(k.second)});
  previous_.swap(current_);
}

}  // namespace eng
