#pragma once
// Where the finger holds the player piece during play. The field is read from the scene tree:
// blocks are the objects tagged "Obstacle" (their durability from their labels), items the
// objects named "Item" (their kind from their labels), the piece the object named "Player"
// (its damage from its label). The pointer stays on one of five columns across the screen, the
// places where rows put their cells.
//
// A column is safe when every block coming down in it can be destroyed before it reaches the
// piece, at the damage rate measured from the projectiles fired so far. Among safe columns the
// piece prefers one with a falling item, then one with blocks to shoot at; when none is safe,
// the one with the most time to spare. It moves only where no block is passing at its height.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/contacts.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace autoplay {

class Steering {
 public:
  static constexpr int kColumns = 5;
  static constexpr float kBulletSpeed = 750;  // units per second, without talents

  // A new game field: forget what was measured on the last one (the damage rate is kept).
  void Reset();
  // The pointer for this frame. `dt` is the frame's game time step. With `seekBlocks` the piece
  // walks into the nearest block instead (used to end a run on purpose).
  eng::Vec2 Next(eng::GameObject& field, float dt, bool seekBlocks);

  // Readings, for tests and the report of a frame.
  int Column() const { return column_; }
  double ShotsPerSecond() const { return shotsPerSecond_; }

  // A label of the form "123\nE4" (three leading digits, then how many follow) as log10 of the
  // value; `fallback` when the label has no digits.
  static double Log10OfLabel(std::string_view label, double fallback);

 private:
  struct Block {
    float x, bottom, top, halfWidth, speed;
    double log10Durability;
    // Shooting time after the first shot at this frame's rate (see RestSeconds); -1: not yet.
    mutable double restSeconds;
    uint8_t columns = 0;  // bit c: the block is in column c (set by Choose)
  };
  struct Item {
    float x, y;
  };
  struct Piece {
    float x, y, halfWidth, halfHeight;
    double log10Damage;
  };

  enum class Kind { Block, Shot, Item, Piece, Other };
  // A block, item or piece the last walk found, with what the walk looked up for it: its
  // label's text component (the piece's "Damage" label) and its collider; the label's text
  // and value as last read. The text is kept when it is short, as labels are ("123\nE4"); a
  // longer one is read again every frame. Nothing here needs a destructor, so the lists of
  // these move as plain bytes.
  static constexpr size_t kKeptText = 16;
  struct Found {
    Kind kind;
    const eng::GameObject* o;
    const eng::Text* label;
    const eng::Collider* collider;
    bool noLabel = false;  // a piece without a "Damage" label
    bool valued = false;   // text and value hold what was last read
    uint8_t textSize = 0;
    bool hasY = false;  // a block read on the last frame: y is where it was then
    float y = 0;
    uint64_t key = 0;  // a block's id (see Key in the source)
    std::array<char, kKeptText> text{};
    double value = 0;
  };
  static_assert(std::is_trivially_copyable_v<Found>);

  static Kind KindOf(const eng::GameObject& o);
  void Measure(eng::GameObject& field, float dt);
  // The walk: o is visible; then its visible children.
  void Read(eng::GameObject& o, Kind kind, float dt);
  void ReadChildren(const eng::GameObject& o, float dt);
  void ReadField(const eng::GameObject& field, bool sameField, float dt);
  void ReadBlock(eng::GameObject& o, float dt);
  void ReadItem(const eng::GameObject& o);
  void CountShot(const eng::GameObject& o);
  void ReadPiece(eng::GameObject& o);
  // What a walk found, read again.
  void ReadBlock(Found& f, float dt);
  void ReadItem(const Found& f);
  void ReadPiece(Found& f);
  void ReadAgain(Found& f, float dt);
  static eng::Vec2 HalfSize(const Found& f);
  static double LabelValue(Found& f);
  static double ReadLabel(Found& f, std::string_view text);
  float ColumnX(int c) const;
  static bool In(const Block& b, int c) { return (b.columns >> c) & 1u; }
  // Seconds of slack the piece would have in column c (negative: a block arrives first).
  double Slack(int c, double moveSeconds);
  double RestSeconds(const Block& b);
  double ShotRate();
  double Pow10(double x);
  int Choose(bool seekBlocks);

  float screenWidth_ = 1080;
  std::array<float, kColumns> columnX_{};  // ColumnX of each column at screenWidth_
  bool columnsSet_ = false;
  Piece piece_{};
  std::vector<Block> blocks_;
  std::vector<Item> items_;
  // Each column's blocks not yet past the piece, put there by Choose for Slack.
  std::array<std::vector<const Block*>, kColumns> coming_;
  // What the last walk found, kept while the runtime's tree version and the field stay the
  // same (the walk would find the same objects in the same order).
  std::vector<Found> found_;
  const eng::Runtime* foundRt_ = nullptr;
  eng::ObjectId foundField_;
  uint64_t foundVersion_ = 0;
  // Projectiles (ids) the last walk found and this one finds, in hierarchy order.
  std::vector<uint64_t> shots_, seenShots_;
  // What the last walk found under each of the field's children (ranges of found_ and
  // shots_), by the child's id and subtree version: a child whose tree did not change is read
  // again from these instead of walked.
  struct Part {
    uint64_t key, version;
    size_t foundFrom, foundTo, shotFrom, shotTo;
  };
  std::vector<Part> parts_, seenParts_;
  std::vector<Found> lastFound_;  // found_ of the walk before, during a walk
  size_t partCursor_ = 0;
  size_t shotCursor_ = 0;
  // Where the last walk's entries (lastFound_) are looked up for blocks walked again: from
  // the cursor to the end of the range that may hold them.
  size_t prevCursor_ = 0, prevEnd_ = 0;
  int newShots_ = 0;
  double shotsPerSecond_ = 0.67;  // one shot per 1.5 s until measured
  double shotRate_ = 0.67;        // this frame's rate, as the damage label and the shots give it
  bool shotRateSet_ = false;
  float pointerX_ = -1;
  int column_ = 2;
  // pow(10, x) as last worked out, by x's bits (see Pow10).
  struct Pow10Entry {
    uint64_t bits = 0;
    double value = 0;
    bool valid = false;
  };
  std::array<Pow10Entry, 64> pow10_{};
};

}  // namespace autoplay
