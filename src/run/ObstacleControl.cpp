/*
 * Gives all cells of a row one scaled durability, then moves the row as a whole; OnCreate must
 * collect the cells before Ini can reach them.
 */
#include "run/ObstacleControl.h"

#include "run/GameControl.h"

void ObstacleControl::OnCreate() {
  LiveTime = 6;
  Rt().Destroy(Object(), LiveTime);
  IniMoveSpeed = 500;
  BC.clear();
  for (BlockControl* b : Object().GetAllInChildren<BlockControl>()) BC.emplace_back(b);
  Dir = {0, -1, 0};
}

void ObstacleControl::Ini(const std::string& MultipleRate, GameControl* _GC) {
  // 1. Link.
  GC = _GC;
  // 2. Base durability × strength.
  Durability = MyNumber{};
  Durability.Value = OriginalDurability;
  Durability.Multiple(MultipleRate);
  // 3. Every cell starts equally strong (cells removed off screen are skipped).
  for (auto& weak : BC)
    if (BlockControl* b = weak.Get()) b->Ini(Durability.Value, GC);
  // 4. Ready.
  IsIni = GC != nullptr && GC->GS != nullptr;
}

void ObstacleControl::OnFrame() {
  if (!IsIni) return;
  const float dt = Rt().DeltaTime();
  MoveTimer += dt;
  if (MoveTimer < 0.075f) return;
  // Read anew each frame, so a kill resetting the rate to 1 slows existing rows too.
  MoveSpeed = IniMoveSpeed * GC->GS->ObstacleSpeedRate;
  Object().Translate(Dir * (dt * MoveSpeed));
}
