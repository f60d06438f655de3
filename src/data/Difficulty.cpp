/*
 * Turns the three settings into one score bonus, which is 0 when all are 0.
 */
#include "data/Difficulty.h"

#include <cmath>

float Difficulty::ScoreMultiple() const {
  const float S = BlockSpawnRate;
  const float M = BlockMultipleRate;
  const float B = BlockIni;
  const float rows = S * (S + 0.7f) / 0.55f + M * (M + 1.25f) / 0.6f;
  return std::pow(B, 0.37f) / 1.6f + rows;
}
