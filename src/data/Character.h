#pragma once
// A playable character: unlocked by starlight (AdExp) without spending it.

#include <string>

#include "bignum/MyNumber.h"
#include "platform/engine.h"

class Character {
 public:
  bool Unlock = false;               // not stored
  const eng::Sprite* Spr = nullptr;  // "Pic/Character/" + Id
  int Id = 0;                        // 1..9, its index in the hub's C table; 0 for an empty slot
  std::string Name;
  MyNumber UnlockNeed;  // 30 × (Id − 1)
};
