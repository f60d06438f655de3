/*
 * Animates short-lived effects from pooled slots. Burst and PickUp place rings, sparks and rising
 * labels by filling slots from Take; OnFrame ages the live slots, moves them and hands them to
 * Show, which derives size, colour and fade from age over life. Hit flashes work apart from the
 * slots: they tint a block's own image and are kept in their own list until they run out or the
 * block is gone.
 */
#include "run/RunEffects.h"

#include <algorithm>
#include <cmath>

#include "platform/settings.h"

namespace {

constexpr eng::Color kWhite{1, 1, 1, 1};
constexpr eng::Color kSoul{0.72f, 0.96f, 1, 1};
constexpr eng::Color kGold{1, 0.86f, 0.3f, 1};

// Keeps a's alpha; t = 0 gives a and t = 1 gives b's colour.
eng::Color Mix(eng::Color a, eng::Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

// Sparks glow: the block's colour well lit (a black block's sparks are light grey).
eng::Color SparkColor(eng::Color c) {
  return Mix(c, kWhite, (c.r + c.g + c.b) < 0.3f ? 0.75f : 0.55f);
}

}  // namespace

void RunEffects::OnCreate() {
  Enabled = Rt().Shared<eng::Settings>().effectsEnabled;
  star_ = Rt().LoadSprite("Pic/UI/Star");
  rng_ ^= Object().Id().index * 0x85EBCA6Bu;
  // Zero maps to itself under xorshift, so the stream would stay stuck there.
  if (rng_ == 0) rng_ = 1;
}

float RunEffects::Uniform(float a, float b) {
  // xorshift32: the layer's own stream, so effects never move the game's draws.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly; divided by 2^24 they give a fraction from 0 to just under
  // 1.
  return a + (b - a) * static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

int RunEffects::Showing() const {
  // Counts live slots, which with Enabled off are timed but hidden.
  int n = 0;
  for (const Slot& s : sprites_) n += s.live ? 1 : 0;
  for (const Slot& s : texts_) n += s.live ? 1 : 0;
  return n;
}

// Hands out an idle slot, or makes one while the pool is below its limit; nullptr means full. The
// caller must set live, or the next Take returns the same slot. The pointer lasts only until the
// pool grows, so fill it before taking another.
RunEffects::Slot* RunEffects::Take(bool text) {
  std::vector<Slot>& pool = text ? texts_ : sprites_;
  for (Slot& s : pool)
    if (!s.live) return &s;
  if (static_cast<int>(pool.size()) >= (text ? kMaxTexts : kMaxSprites)) return nullptr;
  Slot s;
  s.o = &Object().AddChild(text ? "Popup" : "Spark");
  if (text) {
    s.text = &s.o->Add<eng::Text>();
    s.text->bold = true;
    s.text->outline = true;
    s.present = &s.o->Add<eng::Presentation>();
    s.o->SetSize({520, 140});
  } else {
    s.image = &s.o->Add<eng::Image>();
    s.image->raycastTarget = false;
  }
  pool.push_back(s);
  return &pool.back();
}

void RunEffects::Hit(eng::GameObject& block, eng::Color MyColor) {
  if (!Enabled || !block.IsAlive()) return;
  for (Flash& f : flashes_)
    if (f.id == block.Id()) {
      // A repeated hit only restarts the time. The base colour stays that of the first hit, and
      // one block never has two entries fighting over its picture.
      f.left = kFlashSeconds;
      return;
    }
  if (flashes_.size() >= 64) return;
  auto* image = block.Get<eng::Image>();
  if (!image) return;
  flashes_.push_back({block.Id(), image, MyColor, kFlashSeconds});
}

void RunEffects::Burst(eng::Vec3 Pos, eng::Color MyColor, int souls) {
  const eng::Vec2 p{Pos.x, Pos.y};
  Ring(p, Mix(MyColor, kWhite, 0.6f), 60, 280, 0.3f);
  Sparks(p, SparkColor(MyColor), 8, 560, false);
  Rise({p.x, p.y + 40}, "+" + std::to_string(souls), kSoul, 44, 72, 0.8f);
}

void RunEffects::PickUp(eng::Vec3 Pos, const std::string& label) {
  const eng::Vec2 p{Pos.x, Pos.y};
  Ring(p, kGold, 80, 340, 0.35f);
  Sparks(p, kGold, 10, 640, true);
  Rise({p.x, p.y + 90}, label, kGold, 50, 96, 1.0f);
}

void RunEffects::Ring(eng::Vec2 p, eng::Color c, float from, float to, float life) {
  Slot* s = Take(false);
  if (!s) return;
  s->live = true;
  s->look = Look::Ring;
  s->pos = p;
  s->vel = {};
  s->age = 0;
  s->life = life;
  s->size0 = from;
  s->size1 = to;
  s->color = {c.r, c.g, c.b, 0.55f};
  s->image->sprite = nullptr;
  s->o->SetActive(Enabled);
  if (Enabled) Show(*s, Object().WorldPosition());
}

void RunEffects::Sparks(eng::Vec2 p, eng::Color c, int n, float speed, bool stars) {
  // One random turn for the whole fan. With 8 sparks the spacing is about 0.79 rad and the jitter
  // at most 0.3 either way, so neighbours never swap places.
  const float offset = Uniform(0, 6.2831853f);
  for (int i = 0; i < n; ++i) {
    Slot* s = Take(false);
    // With the pool full, the burst simply has fewer sparks.
    if (!s) return;
    const float a =
        offset + 6.2831853f * static_cast<float>(i) / static_cast<float>(n) + Uniform(-0.3f, 0.3f);
    const float v = speed * Uniform(0.6f, 1.0f);
    s->live = true;
    s->look = Look::Spark;
    s->pos = p;
    s->vel = {std::cos(a) * v, std::sin(a) * v};
    s->age = 0;
    s->life = Uniform(0.35f, 0.5f);
    s->size0 = stars && star_ ? Uniform(34, 48) : Uniform(16, 26);
    s->size1 = stars && star_ ? 8 : 4;
    s->color = c;
    s->image->sprite = stars ? star_ : nullptr;  // else a round dot (see Show)
    s->image->preserveAspect = true;
    s->o->SetActive(Enabled);
    if (Enabled) Show(*s, Object().WorldPosition());
  }
}

void RunEffects::Rise(eng::Vec2 p, const std::string& text, eng::Color c, float from, float to,
                      float life) {
  Slot* s = Take(true);
  if (!s) return;
  s->live = true;
  s->look = Look::Rise;
  s->pos = p;
  // Starts at 260 units per second upward; the drag in OnFrame slows it.
  s->vel = {0, 260};
  s->age = 0;
  s->life = life;
  s->size0 = from;
  s->size1 = to;
  s->color = c;
  s->text->text = text;
  s->o->SetActive(Enabled);
  if (Enabled) Show(*s, Object().WorldPosition());
}

void RunEffects::Show(Slot& s, eng::Vec3 base) {
  // Stays below 1, as OnFrame retires a slot once its age reaches its life.
  const float k = s.age / s.life;
  // Slots keep world positions, so the layer's own position is taken off to get the local one.
  s.o->SetLocalPosition({s.pos.x - base.x, s.pos.y - base.y, 0});
  switch (s.look) {
    case Look::Ring: {
      const float e = 1 - (1 - k) * (1 - k);  // fast out, slow in
      // A burst's ring grows from 60 to 280: at k = 0.5, e is 0.75 and the side 225.
      const float side = s.size0 + (s.size1 - s.size0) * e;
      s.o->SetSize({side, side});
      s.image->cornerRadius = side / 2;
      s.image->color = {s.color.r, s.color.g, s.color.b, s.color.a * (1 - k)};
      break;
    }
    case Look::Spark: {
      const float side = s.size0 + (s.size1 - s.size0) * k;
      s.o->SetSize({side, side});
      // A radius of half the side makes the plain square a round dot; a star picture keeps its
      // corners.
      s.image->cornerRadius = s.image->sprite ? 0 : side / 2;
      s.image->color = {s.color.r, s.color.g, s.color.b, 1 - k * k};
      break;
    }
    case Look::Rise: {
      // A pop to full size in the first fifth, then it drifts up and fades in the last half.
      const float grow = std::min(1.0f, k * 5);
      const float size = s.size0 + (s.size1 - s.size0) * (1 - (1 - grow) * (1 - grow));
      s.text->fontSize = static_cast<int>(s.size1);
      // The font stays at its final size and only the scale changes. For a label from 44 to 72 at
      // k = 0.1, size is 65 and the scale about 0.9.
      s.present->scale = s.size1 > 0 ? size / s.size1 : 1;
      s.text->color = {s.color.r, s.color.g, s.color.b, k < 0.5f ? 1 : 2 * (1 - k)};
      break;
    }
  }
}

void RunEffects::OnFrame() {
  eng::Runtime& rt = Rt();
  const float dt = rt.DeltaTime();
  if (dt <= 0) return;  // paused: everything stays where it is

  // Flashes: toward white and back to the block's own colour.
  for (size_t i = 0; i < flashes_.size();) {
    Flash& f = flashes_[i];
    f.left -= dt;
    // Looked up by id before the image is touched, because the image belongs to the block and goes
    // with it.
    const bool alive = rt.Find(f.id) != nullptr;
    if (alive)
      f.image->color = f.left > 0 ? Mix(f.base, kWhite, 0.8f * f.left / kFlashSeconds) : f.base;
    if (!alive || f.left <= 0) {
      // The last flash fills the gap and i stays put, so the moved one is still handled in this
      // frame.
      flashes_[i] = flashes_.back();
      flashes_.pop_back();
    } else {
      ++i;
    }
  }

  const eng::Vec3 base = Object().WorldPosition();
  // An exponential of dt makes the slowing independent of the frame rate: after one second about
  // 2% of the speed is left.
  const float drag = std::exp(-4.0f * dt);
  for (std::vector<Slot>* pool : {&sprites_, &texts_}) {
    for (Slot& s : *pool) {
      if (!s.live) continue;
      s.age += dt;
      if (s.age >= s.life) {
        s.live = false;
        // The object is kept, hidden, for Take to hand out again.
        s.o->SetActive(false);
        continue;
      }
      s.pos.x += s.vel.x * dt;
      s.pos.y += s.vel.y * dt;
      s.vel.x *= drag;
      s.vel.y *= drag;
      if (Enabled) Show(s, base);
    }
  }
}
