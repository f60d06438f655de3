#pragma once
// A debris piece of a destroyed block: flies in its direction for a short lifetime.

#include "platform/engine.h"

class BlockPieceControl : public eng::Component {
 public:
  float MoveSpeed = 700;
  float LiveTime = 0.3f;
  eng::Vec3 Dir;
  bool IsIni = false;

  void Ini(eng::Vec3 _Dir, float Rate);

  void OnCreate() override;
  void OnFrame() override;
};
