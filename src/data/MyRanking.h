#pragma once
// One leaderboard row.

#include <string>

#include "bignum/MyNumber.h"

class MyRanking {
 public:
  std::string Name;
  MyNumber Score;  // as read back from the leaderboard
  bool A = false;  // the row holds data
  int Id = 0;      // 1-based rank; set only for the player's own row
};
