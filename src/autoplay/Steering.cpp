#include "autoplay/Steering.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "autoplay/UiScan.h"
#include "platform/contacts.h"

namespace autoplay {
namespace {

constexpr float kPieceY = 240;        // where the finger holds the piece (above the banner)
constexpr float kMaxStep = 180;       // pointer travel per frame, in units
constexpr double kHorizon = 2.5;      // blocks further away in time are not a concern yet
constexpr double kMargin = 0.12;      // seconds kept in hand when a block is destroyed
constexpr float kMinFallSpeed = 500;  // rows never fall slower once they move

uint64_t Key(eng::ObjectId id) {
  return (static_cast<uint64_t>(id.index) << 32) | id.generation;
}

}  // namespace

double Steering::Log10OfLabel(std::string_view label, double fallback) {
  // log10 of the leading digits, looked up for the usual one to three of them (the same
  // values std::log10 gives: this runs for every block, every frame).
  static const std::array<double, 1000> kLog10 = [] {
    std::array<double, 1000> t{};
    for (size_t m = 0; m < t.size(); ++m) t[m] = std::log10(std::max(static_cast<double>(m), 1.0));
    return t;
  }();
  size_t i = 0;
  double main = 0;
  bool any = false;
  while (i < label.size() && label[i] >= '0' && label[i] <= '9') {
    main = main * 10 + (label[i] - '0');
    any = true;
    ++i;
  }
  if (!any) return fallback;
  // The count after 'E' is a whole number (read by hand: strtod would be most of the cost).
  double sub = 0;
  if (const size_t e = label.find('E', i); e != std::string_view::npos) {
    size_t k = e + 1;
    const bool negative = k < label.size() && label[k] == '-';
    if (k < label.size() && (label[k] == '-' || label[k] == '+')) ++k;
    for (; k < label.size() && label[k] >= '0' && label[k] <= '9'; ++k)
      sub = sub * 10 + (label[k] - '0');
    if (negative) sub = -sub;
  }
  const double head = main < static_cast<double>(kLog10.size()) ? kLog10[static_cast<size_t>(main)]
                                                                : std::log10(std::max(main, 1.0));
  return head + sub;
}

void Steering::Reset() {
  shots_.clear();
  found_.clear();
  parts_.clear();
  foundRt_ = nullptr;
  pointerX_ = -1;
}

float Steering::ColumnX(int c) const {
  return screenWidth_ / kColumns * (static_cast<float>(c) + 0.5f);
}

namespace {

// Whether a label still shows the text last read from it. The usual labels ("123\nE4") are
// 4 to 16 bytes long: two loads of each (overlapping when shorter than twice the load) compare
// them without a call to memcmp.
inline bool SameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char *p = a.data(), *q = b.data();
  if (n >= 8 && n <= 16) {
    uint64_t p0, p1, q0, q1;
    std::memcpy(&p0, p, 8);
    std::memcpy(&p1, p + n - 8, 8);
    std::memcpy(&q0, q, 8);
    std::memcpy(&q1, q + n - 8, 8);
    return ((p0 ^ q0) | (p1 ^ q1)) == 0;
  }
  if (n >= 4 && n < 8) {
    uint32_t p0, p1, q0, q1;
    std::memcpy(&p0, p, 4);
    std::memcpy(&p1, p + n - 4, 4);
    std::memcpy(&q0, q, 4);
    std::memcpy(&q1, q + n - 4, 4);
    return ((p0 ^ q0) | (p1 ^ q1)) == 0;
  }
  return std::memcmp(p, q, n) == 0;
}

}  // namespace

inline void Steering::CountShot(const eng::GameObject& o) {
  const uint64_t key = Key(o.Id());
  seenShots_.push_back(key);
  // Objects are only ever appended to their parent's children and never move, so the shots
  // of the last walk that are still there come in the same order: one seen then lies at the
  // cursor or after it, past only those gone since. A new one is looked for from the cursor
  // to the end, which is near: new shots come last.
  const size_t n = shots_.size();
  size_t i = shotCursor_;
  while (i < n && shots_[i] != key) ++i;
  if (i < n)
    shotCursor_ = i + 1;
  else
    ++newShots_;
}

// What the walk makes of an object (see Read).
inline Steering::Kind Steering::KindOf(const eng::GameObject& o) {
  if (!o.Tag().empty() && UiScan::Is(o.Tag(), "Obstacle")) return Kind::Block;
  const std::string& name = o.Name();
  if (UiScan::Is(name, "Attack")) return Kind::Shot;
  if (UiScan::Is(name, "Item")) return Kind::Item;
  if (UiScan::Is(name, "Player")) return Kind::Piece;
  return Kind::Other;
}

void Steering::Read(eng::GameObject& o, Kind kind, float dt) {
  // A block, an item, a projectile or the piece is read whole here; what lies under it is
  // only its drawing (bars, labels, pictures), so the walk does not go into it.
  switch (kind) {
    case Kind::Block:
      return ReadBlock(o, dt);
    case Kind::Shot:
      return CountShot(o);
    case Kind::Item:
      return ReadItem(o);
    case Kind::Piece:
      return ReadPiece(o);
    case Kind::Other:
      if (!o.Children().empty()) ReadChildren(o, dt);
      return;
  }
}

inline eng::Vec2 Steering::HalfSize(const Found& f) {
  eng::Vec2 s = f.o->Size();
  if (f.collider) s = {s.x * f.collider->scale.x, s.y * f.collider->scale.y};
  return {s.x / 2, s.y / 2};
}

inline double Steering::LabelValue(Found& f) {
  // The label's text is read every frame; its value only when the text changed.
  const std::string_view text = f.label ? std::string_view(f.label->text) : std::string_view();
  if (f.valued && SameText(text, std::string_view(f.text.data(), f.textSize))) return f.value;
  return ReadLabel(f, text);
}

// Apart from LabelValue, so that the usual case (the same text) costs only its comparison.
[[gnu::noinline]] double Steering::ReadLabel(Found& f, std::string_view text) {
  f.value = Log10OfLabel(text, 0);
  f.valued = text.size() <= kKeptText;
  if (f.valued) {
    std::memcpy(f.text.data(), text.data(), text.size());
    f.textSize = static_cast<uint8_t>(text.size());
  }
  return f.value;
}

// Every block, every frame: inlined where what a walk found is read again.
[[gnu::always_inline]] inline void Steering::ReadBlock(Found& f, float dt) {
  const eng::Vec3 p = f.o->WorldPosition();
  const eng::Vec2 half = HalfSize(f);
  float speed = kMinFallSpeed;
  if (f.hasY && dt > 0) speed = std::max(speed, (f.y - p.y) / dt);
  f.y = p.y;
  f.hasY = true;
  blocks_.push_back({p.x, p.y - half.y, p.y + half.y, half.x, speed, LabelValue(f), -1});
}

// What a walk found, read again where it is now (a projectile only counts: nothing to read).
inline void Steering::ReadAgain(Found& f, float dt) {
  switch (f.kind) {
    case Kind::Block:
      return ReadBlock(f, dt);
    case Kind::Item:
      return ReadItem(f);
    case Kind::Piece:
      return ReadPiece(f);
    case Kind::Shot:
    case Kind::Other:
      return;
  }
}

void Steering::ReadChildren(const eng::GameObject& o, float dt) {
  // A child of a visible object is visible when it is alive and active itself. Projectiles,
  // most of what a walk meets, are counted here as CountShot does, without a call and with
  // the cursor and the count held in locals (put back for any other kind of child).
  const uint64_t* last = shots_.data();
  const size_t lastSize = shots_.size();
  size_t cursor = shotCursor_;
  int made = 0;
  for (eng::GameObject* c : o.Children()) {
    if (!c || !c->IsAlive() || !c->ActiveSelf()) continue;
    const Kind kind = KindOf(*c);
    if (kind == Kind::Shot) {
      const uint64_t key = Key(c->Id());
      seenShots_.push_back(key);
      size_t i = cursor;
      while (i < lastSize && last[i] != key) ++i;
      if (i < lastSize)
        cursor = i + 1;
      else
        ++made;
      continue;
    }
    shotCursor_ = cursor;
    newShots_ += made;
    made = 0;
    Read(*c, kind, dt);
    cursor = shotCursor_;
  }
  shotCursor_ = cursor;
  newShots_ += made;
}

void Steering::ReadField(const eng::GameObject& field, bool sameField, float dt) {
  // ReadChildren(field), one child at a time: a child whose tree is as at the last walk gives
  // the same objects in the same order, read again where they are now, and the same
  // projectiles (none new).
  if (!sameField) parts_.clear();
  seenParts_.clear();
  partCursor_ = 0;
  for (eng::GameObject* c : field.Children()) {
    if (!c || !c->IsAlive() || !c->ActiveSelf()) continue;
    const Part* last = nullptr;
    Part part{};
    // A leaf (most of the field's children: the HUD) costs less to read than to look up.
    const bool leaf = c->Children().empty();
    // Where a block walked now was found by the last walk: in this child's range then, or
    // (a child the last walk did not keep a part for) anywhere further on.
    prevEnd_ = lastFound_.size();
    if (!leaf) {
      part = {Key(c->Id()), c->SubtreeVersion(), found_.size(), 0, seenShots_.size(), 0};
      const size_t n = parts_.size();
      for (size_t k = 0, i = partCursor_; k < n; ++k, ++i) {  // from where the last one was
        if (i >= n) i -= n;
        const Part& p = parts_[i];
        if (p.key == part.key) {
          if (p.version == part.version) last = &p;
          prevCursor_ = p.foundFrom;
          prevEnd_ = p.foundTo;
          partCursor_ = i + 1;
          break;
        }
      }
    }
    if (last) {
      for (size_t i = last->foundFrom; i < last->foundTo; ++i) {
        found_.push_back(std::move(lastFound_[i]));
        ReadAgain(found_.back(), dt);
      }
      seenShots_.insert(seenShots_.end(), shots_.begin() + static_cast<long>(last->shotFrom),
                        shots_.begin() + static_cast<long>(last->shotTo));
      shotCursor_ = last->shotTo;
      prevCursor_ = last->foundTo;
    } else if (const Kind kind = KindOf(*c); !leaf || kind != Kind::Other) {
      Read(*c, kind, dt);  // (a leaf of no kind holds nothing)
    }
    if (leaf) continue;
    part.foundTo = found_.size();
    part.shotTo = seenShots_.size();
    seenParts_.push_back(part);
  }
  parts_.swap(seenParts_);
}

void Steering::ReadItem(const eng::GameObject& o) {
  found_.push_back({Kind::Item, &o, nullptr, nullptr});
  ReadItem(found_.back());
}

void Steering::ReadItem(const Found& f) {
  const eng::Vec3 p = f.o->WorldPosition();
  items_.push_back({p.x, p.y});
}

void Steering::ReadBlock(eng::GameObject& o, float dt) {
  found_.push_back({Kind::Block, &o, UiScan::FirstText(o), o.Get<eng::Collider>()});
  Found& f = found_.back();
  // Where the block was on the last frame, if the last walk found it (its entry of then,
  // read on that frame). Objects never move in the tree, so what is left of the last walk's
  // entries comes in the same order: it lies at the cursor or after it.
  const uint64_t key = Key(o.Id());
  for (size_t i = prevCursor_; i < prevEnd_; ++i) {
    const Found& e = lastFound_[i];
    if (e.kind == Kind::Block && e.key == key) {
      f.y = e.y;
      f.hasY = e.hasY;
      prevCursor_ = i + 1;
      break;
    }
  }
  f.key = key;
  ReadBlock(f, dt);
}

void Steering::ReadPiece(eng::GameObject& o) {
  const eng::GameObject* d = UiScan::Find(o, "Damage");
  found_.push_back(
      {Kind::Piece, &o, d ? UiScan::FirstText(*d) : nullptr, o.Get<eng::Collider>(), !d});
  ReadPiece(found_.back());
}

void Steering::ReadPiece(Found& f) {
  const eng::Vec3 p = f.o->WorldPosition();
  const eng::Vec2 half = HalfSize(f);
  const double damage = f.noLabel ? 0 : LabelValue(f);
  piece_ = {p.x, p.y, half.x, half.y, damage};
}

void Steering::Measure(eng::GameObject& field, float dt) {
  eng::Runtime& rt = field.Rt();
  if (const float w = static_cast<float>(rt.ScreenWidth()); w != screenWidth_ || !columnsSet_) {
    screenWidth_ = w;
    for (int c = 0; c < kColumns; ++c) columnX_[static_cast<size_t>(c)] = ColumnX(c);
    columnsSet_ = true;
  }
  blocks_.clear();
  items_.clear();
  newShots_ = 0;
  if (&rt == foundRt_ && field.Id() == foundField_ && rt.TreeVersion() == foundVersion_) {
    // Nothing was made, freed, renamed or switched since the last walk: the same objects in
    // the same order, read again where they are now. The projectiles are last frame's, so
    // none is new.
    for (Found& f : found_) ReadAgain(f, dt);
  } else {
    lastFound_.swap(found_);
    found_.clear();
    prevCursor_ = 0;
    prevEnd_ = lastFound_.size();
    seenShots_.clear();
    shotCursor_ = 0;
    if (UiScan::Visible(field)) {
      if (KindOf(field) == Kind::Other)
        ReadField(field, &rt == foundRt_ && field.Id() == foundField_, dt);
      else
        Read(field, KindOf(field), dt);
    }
    shots_.swap(seenShots_);
    foundRt_ = &rt;
    foundField_ = field.Id();
    foundVersion_ = rt.TreeVersion();
  }
  // Shots per second, smoothed over about two seconds of play.
  if (dt > 0) {
    const double a = std::min(1.0, dt / 2.0);
    shotsPerSecond_ = (1 - a) * shotsPerSecond_ + a * (newShots_ / dt);
  }
  shotRateSet_ = false;  // worked out by ShotRate when a block first needs it
}

double Steering::ShotRate() {
  // The shooting rate in shots per second, as the damage and rate of this frame give it.
  if (!shotRateSet_) {
    const double log10Rate = piece_.log10Damage + std::log10(std::max(shotsPerSecond_, 0.05));
    shotRate_ = std::pow(10.0, log10Rate - piece_.log10Damage);
    shotRateSet_ = true;
  }
  return shotRate_;
}

double Steering::Pow10(double x) {
  // A row's blocks share their label, and a label changes only when its block is hit, so the
  // same exponents come back frame after frame: a small table by x's bits gives the value the
  // call gave.
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  Pow10Entry& e = pow10_[(bits * 0x9E3779B97F4A7C15ull) >> 58];
  if (!e.valid || e.bits != bits) e = {bits, std::pow(10.0, x), true};
  return e.value;
}

double Steering::RestSeconds(const Block& b) {
  // The same for every column: worked out once a frame, when a column first needs it.
  if (b.restSeconds < 0) {
    const double shots = Pow10(b.log10Durability - piece_.log10Damage);
    b.restSeconds = std::max(0.0, shots - 1) / ShotRate();
  }
  return b.restSeconds;
}

double Steering::Slack(int c, double moveSeconds) {
  // The column's blocks not yet past the piece, as Choose put them, in the order of their
  // lower edges.
  std::vector<const Block*>& coming = coming_[static_cast<size_t>(c)];
  const auto lower = [](const Block* a, const Block* b) { return a->bottom < b->bottom; };
  if (coming.size() <= 16) {
    // What std::sort does with so few (an insertion sort), without its call.
    for (size_t i = 1; i < coming.size(); ++i) {
      const Block* b = coming[i];
      size_t j = i;
      for (; j > 0 && lower(b, coming[j - 1]); --j) coming[j] = coming[j - 1];
      coming[j] = b;
    }
  } else {
    std::sort(coming.begin(), coming.end(), lower);
  }
  double busy = moveSeconds;  // when the shooting at the current block ends
  double slack = std::numeric_limits<double>::infinity();
  for (const Block* b : coming) {
    const double gap = b->bottom - (piece_.y + piece_.halfHeight);
    const double arrive = std::max(0.0, gap) / b->speed;
    if (arrive > kHorizon) break;
    const double travel = std::max(0.0, gap) / kBulletSpeed + 0.075;
    // The first shot leaves at once; the rest take their time at the rate seen.
    busy = std::max(busy, moveSeconds + travel) + RestSeconds(*b);
    slack = std::min(slack, arrive - busy - kMargin);
  }
  return slack;
}

int Steering::Choose(bool seekBlocks) {
  const int current = column_;
  // One pass over the blocks: the columns each is in (it overlaps the piece there), the
  // columns where one is passing at the piece's height or is still above it, and each
  // column's blocks not yet past the piece (in the blocks' order, for Slack).
  const std::array<float, kColumns>& columnX = columnX_;
  for (std::vector<const Block*>& coming : coming_) coming.clear();
  const float passingBelow = piece_.y + piece_.halfHeight + 60;
  const float passingAbove = piece_.y - piece_.halfHeight - 20;
  const float pieceBottom = piece_.y - piece_.halfHeight;
  unsigned passing = 0, above = 0;
  for (Block& b : blocks_) {
    const float reach = b.halfWidth + piece_.halfWidth + 8;
    unsigned columns = 0;
    for (int c = 0; c < kColumns; ++c)
      if (std::abs(b.x - columnX[static_cast<size_t>(c)]) < reach) columns |= 1u << c;
    b.columns = static_cast<uint8_t>(columns);
    if (!columns) continue;
    if (b.bottom < passingBelow && b.top > passingAbove) passing |= columns;
    if (b.top > piece_.y) above |= columns;
    if (b.top > pieceBottom)
      for (int c = 0; c < kColumns; ++c)
        if ((columns >> c) & 1u) coming_[static_cast<size_t>(c)].push_back(&b);
  }
  // The columns the piece can go to: the way there must be clear of blocks passing at the
  // piece's height (the columns strictly between, and the column itself unless it is the
  // current one or blocks are sought).
  // The way is clear from the nearest passing column on each side to the nearest on the
  // other: those columns and the ones between them.
  const unsigned passingLeft = passing & ((1u << current) - 1);
  const unsigned passingRight = passing & ~((2u << current) - 1);
  const int lo = passingLeft ? std::bit_width(passingLeft) - 1 : 0;
  const int hi = passingRight ? std::countr_zero(passingRight) : kColumns - 1;
  unsigned open = ((2u << hi) - 1) & ~((1u << lo) - 1);
  if (!seekBlocks) open &= ~(passing & ~(1u << current));
  const auto moveSeconds = [&](int c) {
    return std::abs(columnX[static_cast<size_t>(c)] - columnX[static_cast<size_t>(current)]) /
           (kMaxStep * 60.0);
  };
  // The open column whose worth, with a point for staying and half a point off for each column
  // away, is highest (the first of equals).
  const auto bestOf = [&](auto worth) {
    int best = current;
    double bestValue = -std::numeric_limits<double>::infinity();
    for (int c = 0; c < kColumns; ++c) {
      if (!((open >> c) & 1u)) continue;
      double value = worth(c);
      if (c == current) value += 1;
      value -= 0.5 * std::abs(c - current);
      if (value > bestValue) {
        bestValue = value;
        best = c;
      }
    }
    return best;
  };
  if (seekBlocks)
    return bestOf([&](int c) {
      double value = 0;
      for (const Block& b : blocks_)
        if (In(b, c) && b.top > piece_.y) value = std::max<double>(value, 4000 - b.bottom);
      return value;
    });
  // A column with slack is worth 100, 30 more for each item falling in it and 10 more for
  // blocks to shoot at, at least 98 with the nearness; one without is worth its (negative)
  // slack, at most 1. So the safe column worth most wins if there is one (the first of
  // equals): columns are tried from the most they could be worth down, and Slack, the costly
  // part, is worked out only until one is safe.
  // (In half points, as whole numbers: the same order as the values.)
  std::array<int, kColumns> safeValue{};
  std::array<double, kColumns> slack{};
  for (int c = 0; c < kColumns; ++c) {
    if (!((open >> c) & 1u)) continue;
    int value = 200;
    for (const Item& it : items_)
      if (std::abs(it.x - columnX[static_cast<size_t>(c)]) < 100 && it.y > piece_.y) value += 60;
    if ((above >> c) & 1u) value += 20;
    if (c == current) value += 2;
    value -= std::abs(c - current);
    safeValue[static_cast<size_t>(c)] = value;
  }
  for (unsigned left = open; left;) {
    int next = -1;
    for (int c = 0; c < kColumns; ++c)
      if (((left >> c) & 1u) &&
          (next < 0 || safeValue[static_cast<size_t>(c)] > safeValue[static_cast<size_t>(next)]))
        next = c;
    left &= ~(1u << next);
    const double s = Slack(next, moveSeconds(next));
    if (s > 0) return next;
    slack[static_cast<size_t>(next)] = s;
  }
  // No column is safe: the one with the most time to spare.
  return bestOf([&](int c) { return slack[static_cast<size_t>(c)]; });
}

eng::Vec2 Steering::Next(eng::GameObject& field, float dt, bool seekBlocks) {
  Measure(field, dt);
  if (pointerX_ < 0) pointerX_ = piece_.x;
  // Decide from the column the piece is in now (it may still be on its way to the last target).
  column_ = std::clamp(static_cast<int>(pointerX_ / (screenWidth_ / kColumns)), 0, kColumns - 1);
  column_ = Choose(seekBlocks);
  const float target = ColumnX(column_);
  pointerX_ += std::clamp(target - pointerX_, -kMaxStep, kMaxStep);
  return {pointerX_, kPieceY};
}

}  // namespace autoplay
