#pragma once
// The field's effects layer: hit flashes on blocks, the burst of a broken block (a flash ring,
// sparks and a floating "+souls"), and the popup of a caught item. Pure show: its objects
// carry no tag and no collider, it never touches what the rules read (a flash tints the block's
// picture only and gives it back its colour), it draws from a generator of its own (never the
// runtime's), and it runs on scaled time, so the touch pause freezes it.
//
// Objects are made on demand and kept for reuse (at most kMaxSprites and kMaxTexts). With the
// "effects.enabled" setting off they are made and timed all the same but never shown, and no
// block flashes: both settings make the same objects at the same moments, so a seed plays the
// same run with effects on and off.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

class RunEffects : public eng::Component {
 public:
  bool Enabled = true;  // the "effects.enabled" setting, read at creation

  // A block took a hit: its picture flashes toward white for a moment.
  void Hit(eng::GameObject& block, eng::Color MyColor);
  // A block broke at world position Pos: a ring, sparks in its colour, and "+souls".
  void Burst(eng::Vec3 Pos, eng::Color MyColor, int souls);
  // An item was caught at world position Pos: its label rises from it, with a ring of stars.
  void PickUp(eng::Vec3 Pos, const std::string& label);

  // Effect objects showing now (flashing blocks not counted) and blocks flashing now.
  int Showing() const;
  int Flashing() const { return static_cast<int>(flashes_.size()); }

  static constexpr int kMaxSprites = 160;
  static constexpr int kMaxTexts = 24;
  static constexpr float kFlashSeconds = 0.12f;

  void OnCreate() override;
  void OnFrame() override;

 private:
  enum class Look { Ring, Spark, Rise };
  struct Slot {
    eng::GameObject* o = nullptr;
    eng::Image* image = nullptr;
    eng::Text* text = nullptr;
    eng::Presentation* present = nullptr;  // a text grows by scale, rendered once at full size
    bool live = false;
    Look look = Look::Spark;
    eng::Vec2 pos, vel;  // world units and units per second
    float age = 0, life = 1;
    float size0 = 0, size1 = 0;  // from, to (sprite side or font size)
    eng::Color color;
  };
  struct Flash {
    eng::ObjectId id;
    eng::Image* image = nullptr;
    eng::Color base;
    float left = 0;
  };

  Slot* Take(bool text);
  void Ring(eng::Vec2 p, eng::Color c, float from, float to, float life);
  // n sparks flying out of p: stars (a pick-up) or round dots (a burst).
  void Sparks(eng::Vec2 p, eng::Color c, int n, float speed, bool stars);
  void Rise(eng::Vec2 p, const std::string& text, eng::Color c, float from, float to, float life);
  void Show(Slot& s, eng::Vec3 base);
  float Uniform(float a, float b);  // the layer's own generator

  std::vector<Slot> sprites_, texts_;
  std::vector<Flash> flashes_;
  const eng::Sprite* star_ = nullptr;
  uint32_t rng_ = 0x9E3779B9u;
};
