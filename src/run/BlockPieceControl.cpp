/*
 * Moves a debris piece once Ini has set its course, and fades it only if FadeOut captured picture
 * and size.
 */
#include "run/BlockPieceControl.h"

#include <algorithm>

void BlockPieceControl::OnCreate() {
  Rt().Destroy(Object(), LiveTime);
}

void BlockPieceControl::Ini(eng::Vec3 _Dir, float Rate) {
  Dir = _Dir;
  MoveSpeed = MoveSpeed * Rate;
  IsIni = true;
}

void BlockPieceControl::FadeOut() {
  fade_ = Object().Get<eng::Image>();
  size_ = Object().Size();
}

void BlockPieceControl::OnFrame() {
  if (!IsIni) return;
  const float dt = Rt().DeltaTime();
  Object().Translate(Dir * (MoveSpeed * dt));
  if (!fade_ || LiveTime <= 0) return;
  age_ += dt;
  const float k = std::min(1.0f, age_ / LiveTime);
  // At half the lifetime k is 0.5, giving scale 0.75 and alpha 0.75.
  const float scale = 1.3f - 1.1f * k;
  Object().SetSize({size_.x * scale, size_.y * scale});
  fade_->color.a = 1 - k * k;
}
