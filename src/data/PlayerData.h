#pragma once
// The player's profile (PD). The defaults are the values in place before a stored profile is
// read; the profile load overwrites all of them except RobotUnlock and the talents' Id and Spr.

#include <array>
#include <vector>

#include "bignum/MyNumber.h"
#include "data/Talent.h"

class PlayerData {
 public:
  // The highest level: levelling stops here, and a stored level above it is refused. Far
  // beyond play; it keeps Level + 1 and the level formulas finite.
  static constexpr int kMaxLevel = 1000000;

  PlayerData();

  // Experience needed to finish the current level; always returns the same object, Result.
  // Levels up to 6 need half: 15, 55, 105, 165, 235, 315, then 810, 1010, ...
  MyNumber& NeedExp();

  MyNumber Result;  // what NeedExp returns, overwritten on every call
  MyNumber Exp;
  MyNumber HighestScore;
  MyNumber Money;  // souls
  MyNumber AdExp;  // starlight
  int Level = 1;
  int CurRobotId = 1;
  int CurCharacterId = 1;
  std::array<bool, 1001> RobotUnlock{};  // slot i: robot i unlocked (not stored)
  std::vector<Talent> T;                 // 1001 slots, talents 1..TotalTalent; slot 0 empty
};
