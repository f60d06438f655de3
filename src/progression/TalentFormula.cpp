/*
 * Computes a talent's texts, effect and price from its id and level. The first three only read the
 * talent, while UpgradeNeed uses its Result as working space.
 */
#include "progression/TalentFormula.h"

namespace {

struct TalentRow {
  const char* Name;
  const char* EffectName;
  float PerLevel;  // effect per level (talent 9 counts level + 1 instead)
};

// Talents 1..9, in id order.
constexpr TalentRow kTalents[] = {
    {"苍龙·角", "道具出现间隔缩短", 0.06f}, {"苍龙·亢", "道具攻击额外加成", 0.1f},
    {"苍龙·氐", "道具攻速额外加成", 0.13f}, {"苍龙·房", "初始攻速加成", 0.11f},
    {"苍龙·心", "障碍物增强减缓", 0.65f},   {"苍龙·尾", "分数额外加成", 0.85f},
    {"苍龙·箕", "初始攻击加成", 0.2f},      {"朱雀·井", "武装飞行速度", 0.1f},
    {"朱雀·鬼", "武装贯穿数目", 1.0f},
};

// Ids start at 1 and the table at 0. Callers must handle the null returned for other ids.
const TalentRow* RowOf(const Talent& t) {
  if (t.Id < 1 || t.Id > 9) return nullptr;
  return &kTalents[t.Id - 1];
}

}  // namespace

namespace TalentFormula {

std::string Name(const Talent& t) {
  const TalentRow* row = RowOf(t);
  return row ? row->Name : "";
}

std::string EffectName(const Talent& t) {
  const TalentRow* row = RowOf(t);
  return row ? row->EffectName : "";
}

float EffectValue(const Talent& t) {
  const TalentRow* row = RowOf(t);
  if (!row) return 0;
  const float L = static_cast<float>(t.Level);
  // Talent 9 already gives 1 at level 0.
  if (t.Id == 9) return L + 1;
  return row->PerLevel * L;
}

// Each call overwrites t.Result, so copy the Value to keep a price. Talent 9 at level 2 costs
// 70000 × 100 × 100 = 700000000.
MyNumber& UpgradeNeed(Talent& t) {
  const long long L = t.Level;
  if (t.Id == 9) {
    t.Result.Value = "70000";
    for (long long i = 0; i < L; ++i) t.Result.Multiple("100");
    return t.Result;
  }
  // L × (L − 1) × (L − 1) × (10L − 10) + 15, each factor applied to the level's digits.
  t.Result.Value = std::to_string(L);
  // The clamps keep factors from going negative at level 0, where the price is 15. Level 3 gives 3
  // × 2 × 2 × 20 + 15 = 255.
  t.Result.Multiple(std::to_string(L - 1 < 0 ? 0 : L - 1));
  t.Result.Multiple(std::to_string(L - 1 < 0 ? 0 : L - 1));
  t.Result.Multiple(std::to_string(10 * L - 10 < 0 ? 0 : 10 * L - 10));
  t.Result.Add("15");
  return t.Result;
}

}  // namespace TalentFormula
