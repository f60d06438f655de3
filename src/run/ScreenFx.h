#pragma once
// The moment a field hands over, played on top of the screen that follows it: the goal's
// celebration (a golden flash and confetti) or the death moment (a red flash and a
// screen shake). The hand-over itself happens at once, in the same frame; this only shows.
// It lives under the canvas, outside the field, clicks pass through it, it draws from a
// generator of its own, runs on scaled time and destroys itself when it is over.

#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

class ScreenFx : public eng::Component {
 public:
  enum class Kind { Goal, Death };

  // Adds the moment as the last child of `parent` (drawn over what is there) and starts it; it
  // is destroyed LiveTime seconds later. Hidden when not `shown` (effects off), but made and
  // timed all the same, so both settings make the same objects.
  static ScreenFx& Play(eng::GameObject& parent, Kind kind, uint32_t seed, bool shown);

  static constexpr float kGoalSeconds = 1.3f;
  static constexpr float kDeathSeconds = 0.45f;
  static constexpr float kShakeUnits = 26;  // the death shake's first push, layout units

  Kind MyKind = Kind::Goal;
  float Age = 0;
  float LiveTime = kGoalSeconds;

  void OnFrame() override;

 private:
  struct Piece {
    eng::GameObject* o = nullptr;
    eng::Image* image = nullptr;
    eng::Vec2 pos, vel;
    float spin = 0, phase = 0;
  };
  void Build(uint32_t seed);
  float Uniform(float a, float b);

  eng::Image* flash_ = nullptr;
  std::vector<Piece> confetti_;
  uint32_t rng_ = 1;
};
