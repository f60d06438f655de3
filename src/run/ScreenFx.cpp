/*
 * Plays a one-off goal or death moment. Play creates the object, sizes it to the screen, has Build
 * make the flash and, for a goal, the confetti, and books its destruction. OnFrame then derives
 * the flash and the fades from Age over LiveTime; a death also writes the shared view shake, while
 * a goal moves its confetti step by step.
 */
#include "run/ScreenFx.h"

#include <cmath>

namespace {

constexpr eng::Color kConfetti[] = {{1, 0.85f, 0.25f, 1}, {1, 0.45f, 0.55f, 1},
                                    {0.45f, 0.85f, 1, 1}, {0.6f, 1, 0.5f, 1},
                                    {0.8f, 0.6f, 1, 1},   {1, 1, 1, 1}};
constexpr int kConfettiCount = 36;
constexpr float kGravity = -1600;  // units per second², confetti only

}  // namespace

ScreenFx& ScreenFx::Play(eng::GameObject& parent, Kind kind, uint32_t seed, bool shown) {
  eng::GameObject& o = parent.AddChild(kind == Kind::Goal ? "GoalFx" : "DeathFx");
  eng::Runtime& rt = parent.Rt();
  o.SetSize({static_cast<float>(rt.ScreenWidth()), static_cast<float>(rt.ScreenHeight())});
  ScreenFx& fx = o.Add<ScreenFx>();
  fx.MyKind = kind;
  fx.LiveTime = kind == Kind::Goal ? kGoalSeconds : kDeathSeconds;
  // Needs the size and MyKind set above: Build copies the size to the flash and picks the contents
  // by kind.
  fx.Build(seed);
  o.SetActive(shown);
  o.Rt().Destroy(o, fx.LiveTime);
  return fx;
}

float ScreenFx::Uniform(float a, float b) {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return a + (b - a) * static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ScreenFx::Build(uint32_t seed) {
  // A zero seed would make Uniform return its lower bound forever.
  rng_ = seed ? seed : 1;
  eng::GameObject& root = Object();
  eng::GameObject& flash = root.AddChild("Flash");
  flash.SetSize(root.Size());
  flash_ = &flash.Add<eng::Image>();
  flash_->raycastTarget = false;
  if (MyKind == Kind::Death) {
    flash_->color = {1, 0.22f, 0.18f, 0.55f};
    return;
  }
  flash_->color = {1, 0.9f, 0.45f, 0.45f};
  // Confetti from both ends of the goal bar (the stage screen below has its own title).
  const float h = root.Size().y / 2;
  const eng::Sprite* none = nullptr;
  for (int i = 0; i < kConfettiCount; ++i) {
    Piece p;
    p.o = &root.AddChild("Confetti");
    p.image = &p.o->Add<eng::Image>();
    p.image->raycastTarget = false;
    p.image->sprite = none;
    p.image->cornerRadius = 3;
    p.image->color = kConfetti[i % 6];
    // Even pieces start at the left end and odd ones at the right. Negating side in the velocity
    // sends both inward: at the left, side is -1 and x speed is positive.
    const float side = i % 2 == 0 ? -1.0f : 1.0f;
    p.pos = {side * 480, h - 220};
    const float a = Uniform(0.25f, 1.35f);  // radians above the horizontal, toward the middle
    const float v = Uniform(900, 1600);
    p.vel = {-side * std::cos(a) * v, std::sin(a) * v};
    p.spin = Uniform(8, 16);
    p.phase = Uniform(0, 6.2831853f);
    p.o->SetSize({18, 30});
    p.o->SetAnchoredPosition(p.pos);
    confetti_.push_back(p);
  }
}

void ScreenFx::OnFrame() {
  eng::Runtime& rt = Rt();
  const float dt = rt.DeltaTime();
  Age += dt;
  // A hidden moment still ages but animates nothing, so it never shakes the view.
  if (Age >= LiveTime || !Object().ActiveSelf()) return;
  const float k = Age / LiveTime;
  if (MyKind == Kind::Death) {
    // Squared, so the red drops quickly: halfway through, alpha is about 0.14.
    flash_->color.a = 0.55f * (1 - k) * (1 - k);
    // A shake that dies away: two sines of different speeds, so it does not look mechanical.
    const float amp = kShakeUnits * (1 - k);
    eng::ViewShake& shake = rt.Shared<eng::ViewShake>();
    shake.offset = {amp * std::sin(Age * 95), amp * 0.7f * std::cos(Age * 71)};
    shake.frame = rt.FrameCount();
    return;
  }
  // The golden flash is over after 0.35 s, while the confetti flies on.
  flash_->color.a = Age < 0.35f ? 0.45f * (1 - Age / 0.35f) : 0;
  for (Piece& p : confetti_) {
    p.vel.y += kGravity * dt;
    // Drag acts on the sideways speed only; gravity alone changes the vertical one.
    p.vel.x *= std::exp(-1.5f * dt);
    p.pos.x += p.vel.x * dt;
    p.pos.y += p.vel.y * dt;
    p.o->SetAnchoredPosition(p.pos);
    // A flat piece turning over: its width swings between edge-on and full.
    const float turn = std::abs(std::cos(p.phase + Age * p.spin));
    p.o->SetSize({4 + 18 * turn, 30});
    // Opaque for the first 70% of the time, then fading evenly: at k = 0.85 alpha is 0.5.
    p.image->color.a = k < 0.7f ? 1 : (1 - k) / 0.3f;
  }
}
