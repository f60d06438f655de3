#pragma once
// A debris piece of a destroyed block: flies in its direction for a short lifetime.

#include "platform/engine.h"
#include "platform/ui.h"

class BlockPieceControl : public eng::Component {
 public:
  float MoveSpeed = 700;
  float LiveTime = 0.3f;
  eng::Vec3 Dir;
  bool IsIni = false;

  void Ini(eng::Vec3 _Dir, float Rate);
  // An effect: over its lifetime the piece swells a little, then shrinks and fades out.
  void FadeOut();

  void OnCreate() override;
  void OnFrame() override;

 private:
  eng::Image* fade_ = nullptr;  // the picture that fades, when FadeOut was called
  eng::Vec2 size_;              // the piece's own size
  float age_ = 0;
};
