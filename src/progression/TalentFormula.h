#pragma once
// The formulas of a talent: its name, what it does, its effect at its level and the price of its
// next level. Talents 1..9; any other id has empty texts and no effect.

#include <string>

#include "data/Talent.h"

namespace TalentFormula {

std::string Name(const Talent& t);
std::string EffectName(const Talent& t);
// The effect at the talent's level: a per-level constant times the level (talent 9: level + 1).
float EffectValue(const Talent& t);
// Price of level Level + 1, written into t.Result and returned (the same object every call):
// talents 1..8: 10 × L × (L − 1)³ + 15; talent 9: 70000 × 100^L.
MyNumber& UpgradeNeed(Talent& t);

}  // namespace TalentFormula
