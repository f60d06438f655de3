#include "run/BlockRules.h"

#include "platform/format.h"

std::string BlockRules::ScoreFactor(const TalentEffect& TE, const Difficulty& D, bool Super) {
  float f = (TE.ScoreMultipleRate + 1) + D.ScoreMultiple();
  if (Super) f = f * 3;
  return eng::FormatFixed(f, 3);
}

int BlockRules::Souls(int StageTimes) {
  const float s = static_cast<float>(StageTimes);
  const float souls = (s / 10.0f + 1.0f) * (s + 1.0f);
  return static_cast<int>(souls);
}

eng::Color BlockRules::PickColor(int pick) {
  switch (pick) {
    case 1:
      return {1, 0, 0, 1};
    case 2:
      return {0, 0, 0, 1};
    case 3:
      return {0, 0, 1, 1};
    default:
      return {0, 1, 0, 1};
  }
}
