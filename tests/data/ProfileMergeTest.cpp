// The rules by which a save that met another game's save joins the two profiles, key by key.
#include "data/ProfileMerge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using eng::CloudValue;
using List = std::vector<int32_t>;

// One join: stored is what the cloud holds now, base is what our game last knew to be there, and
// ours is what it wants to save. An empty stored or base means there is no such value.
struct Case {
  const char* what;
  std::string key;
  std::optional<CloudValue> stored, base;
  CloudValue ours;
  std::optional<CloudValue> merged;  // nothing: the stored value cannot be joined
};

TEST(ProfileMergeTest, EachKeyIsJoinedByItsRule) {
  const std::string big = "123456789012345678901234567890";
  // A counter carries over our change, not our total: 700 + (650 - 500) = 850. A result below zero
  // stops at zero, as in 100 + (50 - 500) = -350. The sums work on decimal text, so 30 digits stay
  // exact. Without a base our change cannot be known and our value wins. For the larger of two
  // numbers in text, the length counts before the digits, or "99999" would beat "100000".
  const std::vector<Case> cases{
      // counters: stored + (ours - base)
      {"both earned", "Money", CloudValue("700"), CloudValue("500"), CloudValue("650"),
       CloudValue("850")},
      {"we spent, they earned", "Money", CloudValue("900"), CloudValue("500"), CloudValue("200"),
       CloudValue("600")},
      {"both spent more than was there", "Money", CloudValue("100"), CloudValue("500"),
       CloudValue("50"), CloudValue("0")},
      {"beyond 64 bits", "AdExp", CloudValue(big), CloudValue("1"), CloudValue("11"),
       CloudValue("123456789012345678901234567900")},
      {"they levelled up and reset it", "Exp", CloudValue("10"), CloudValue("900"),
       CloudValue("950"), CloudValue("60")},
      {"leading zeros stored", "Exp", CloudValue("0070"), CloudValue("5"), CloudValue("8"),
       CloudValue("73")},
      {"nobody else stored it", "Money", std::nullopt, CloudValue("500"), CloudValue("650"),
       CloudValue("650")},
      {"no base: ours", "Money", CloudValue("700"), std::nullopt, CloudValue("650"),
       CloudValue("650")},
      {"stored damaged", "Money", CloudValue("7x0"), CloudValue("500"), CloudValue("650"),
       std::nullopt},
      {"stored of another type", "Money", CloudValue(int32_t{700}), CloudValue("500"),
       CloudValue("650"), std::nullopt},
      // the larger
      {"their best score", "HighestScore", CloudValue("99999"), CloudValue("100"),
       CloudValue("5000"), CloudValue("99999")},
      {"our best score, longer", "HighestScore", CloudValue("99999"), CloudValue("100"),
       CloudValue("100000"), CloudValue("100000")},
      {"their level", "Level", CloudValue(int32_t{9}), CloudValue(int32_t{7}),
       CloudValue(int32_t{8}), CloudValue(int32_t{9})},
      {"our level", "Level", CloudValue(int32_t{7}), CloudValue(int32_t{7}), CloudValue(int32_t{8}),
       CloudValue(int32_t{8})},
      {"talent levels element by element", "TalentLevel", CloudValue(List{3, 0, 5, 1}),
       CloudValue(List{1, 0, 5, 0}), CloudValue(List{1, 2, 4, 0}), CloudValue(List{3, 2, 5, 1})},
      {"a shorter stored list", "TalentLevel", CloudValue(List{4}), CloudValue(List{1, 1}),
       CloudValue(List{1, 2}), CloudValue(List{4, 2})},
      // ours
      {"robot chosen", "CurRobotId", CloudValue(int32_t{3}), CloudValue(int32_t{1}),
       CloudValue(int32_t{2}), CloudValue(int32_t{2})},
      {"sign-ins", "HasRegistered", CloudValue(int32_t{3}), CloudValue(int32_t{0}),
       CloudValue(int32_t{1}), CloudValue(int32_t{1})},
      {"date", "RegisterTime", CloudValue(eng::DateTime{2026, 1, 2, 3, 4, 5}),
       CloudValue(eng::DateTime{2026, 1, 1, 0, 0, 0}),
       CloudValue(eng::DateTime{2026, 1, 1, 9, 0, 0}),
       CloudValue(eng::DateTime{2026, 1, 1, 9, 0, 0})},
      {"an unknown key", "nickname", CloudValue("甲"), CloudValue("乙"), CloudValue("丙"),
       CloudValue("丙")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // MergeValue takes null for a missing value, so the optionals become pointers here. They point
    // into the case, which outlives the call.
    auto got = MergeValue(MergeRuleOf(c.key), c.stored ? &*c.stored : nullptr,
                          c.base ? &*c.base : nullptr, c.ours);
    // Both sides are optionals, so a case without a merged value passes when MergeValue returns
    // nothing and fails when it falls back to either side's value.
    EXPECT_EQ(got, c.merged);
  }
}

// A list of counters joins each element as a counter (no stored key is one yet).
TEST(ProfileMergeTest, AListOfCountersJoinsEachElementAsACounter) {
  // Element by element: 10 + (6 - 4) = 12, 5 + (2 - 5) = 2, and 0 + (3 - 1) = 2. The stored list
  // has no third element, which counts as 0 here, whereas a counter whose whole stored value is
  // missing simply becomes ours.
  const CloudValue stored(List{10, 5}), base(List{4, 5, 1}), ours(List{6, 2, 3});
  EXPECT_EQ(MergeValue(MergeRule::Counter, &stored, &base, ours), CloudValue(List{12, 2, 2}));
}

}  // namespace
