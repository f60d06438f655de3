#pragma once
// Rules shared by row blocks and super blocks: what a hit and a kill pay, and the colours.

#include <string>

#include "data/Difficulty.h"
#include "data/TalentEffect.h"
#include "platform/engine.h"

class BlockRules {
 public:
  // Score per point of damage, written "0.000": (ScoreMultipleRate + 1) + ScoreMultiple,
  // tripled for a super block.
  static std::string ScoreFactor(const TalentEffect& TE, const Difficulty& D, bool Super);
  // Souls for one kill: whole part of (StageTimes / 10 + 1) × (StageTimes + 1).
  static int Souls(int StageTimes);
  // The colour picked by a random integer 1..4: red, black, blue, green.
  static eng::Color PickColor(int pick);
};
