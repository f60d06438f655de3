#pragma once
// One talent of the profile: its bought level and picture; its formulas live with the talents.

#include "bignum/MyNumber.h"
#include "platform/engine.h"

class Talent {
 public:
  int Level = 0;                     // 0 when never bought
  int Id = 0;                        // 1..9; 0 for an empty slot
  const eng::Sprite* Spr = nullptr;  // "Pic/Talent/" + Id
  MyNumber Result;                   // what the upgrade-cost formula returns and overwrites
};
