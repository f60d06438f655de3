#include "run/BlockPieceControl.h"

void BlockPieceControl::OnCreate() {
  Rt().Destroy(Object(), LiveTime);
}

void BlockPieceControl::Ini(eng::Vec3 _Dir, float Rate) {
  Dir = _Dir;
  MoveSpeed = MoveSpeed * Rate;
  IsIni = true;
}

void BlockPieceControl::OnFrame() {
  if (!IsIni) return;
  Object().Translate(Dir * (MoveSpeed * Rt().DeltaTime()));
}
