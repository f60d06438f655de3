#pragma once
// A robot skin: its number (its index in the hub's RS table) and its picture.

#include "platform/engine.h"

class RobotSpr {
 public:
  int Id = 0;                        // 0 for an empty slot
  const eng::Sprite* Spr = nullptr;  // "Pic/Robot/" + Id
};
