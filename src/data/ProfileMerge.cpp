/*
 * Joins a profile one key at a time. MergeRuleOf picks the rule from the key, and MergeValue then
 * sorts by the kind of value: digit texts go to MergeDigits, integers and list elements to
 * MergeInt. No state is kept between calls. An empty result means a mismatch of kinds or a text
 * that is not all digits.
 */
#include "data/ProfileMerge.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "bignum/MyNumber.h"

namespace {

bool IsDigitText(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Drops leading zeros before the arithmetic and the comparison: "007" becomes "7", "000" becomes
// "0".
std::string Strip(const std::string& s) {
  const size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? "0" : s.substr(first);
}

// Big numbers as digit texts.
std::optional<std::string> MergeDigits(MergeRule rule, const std::string& stored,
                                       const std::string* base, const std::string& ours) {
  if (!IsDigitText(stored) || !IsDigitText(ours) || (base && !IsDigitText(*base)))
    return std::nullopt;
  MyNumber n;
  if (rule == MergeRule::Counter) {
    if (!base) return ours;
    n.Value = Strip(stored);  // (stored + ours) - base never goes below 0 on the way
    n.Add(Strip(ours));
    n.Minus(Strip(*base));
    return n.Value;
  }
  return MyNumber::Compare(Strip(stored), Strip(ours)) ? Strip(stored) : Strip(ours);
}

int32_t MergeInt(MergeRule rule, int32_t stored, const int32_t* base, int32_t ours) {
  if (rule == MergeRule::Larger) return std::max(stored, ours);
  if (!base) return ours;
  // Summed in 64 bits because the int32_t sum could overflow: stored 10, ours 5, base 8 gives 7.
  const int64_t v = int64_t{stored} + ours - *base;
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

MergeRule MergeRuleOf(const std::string& key) {
  if (key == "Money" || key == "Exp" || key == "AdExp") return MergeRule::Counter;
  if (key == "HighestScore" || key == "Level" || key == "TalentLevel") return MergeRule::Larger;
  return MergeRule::Ours;
}

std::optional<eng::CloudValue> MergeValue(MergeRule rule, const eng::CloudValue* stored,
                                          const eng::CloudValue* base,
                                          const eng::CloudValue& ours) {
  // Must precede the kind check: under Ours, a stored value of another kind is replaced, not
  // refused.
  if (rule == MergeRule::Ours || !stored) return ours;
  if (stored->index() != ours.index()) return std::nullopt;
  if (base && base->index() != ours.index()) base = nullptr;  // a base of another kind says nothing
  if (const auto* s = std::get_if<std::string>(&ours))
    return MergeDigits(rule, std::get<std::string>(*stored),
                       base ? &std::get<std::string>(*base) : nullptr, *s);
  if (const auto* i = std::get_if<int32_t>(&ours))
    return MergeInt(rule, std::get<int32_t>(*stored), base ? &std::get<int32_t>(*base) : nullptr,
                    *i);
  if (const auto* list = std::get_if<std::vector<int32_t>>(&ours)) {
    const auto& st = std::get<std::vector<int32_t>>(*stored);
    const auto* bs = base ? &std::get<std::vector<int32_t>>(*base) : nullptr;
    // The longer list sets the length, so no element is lost: under Larger, {3, 1} and {2, 4, 5}
    // give {3, 4, 5}.
    std::vector<int32_t> out(std::max(st.size(), list->size()), 0);
    for (size_t j = 0; j < out.size(); ++j) {
      // A base list that is too short counts as 0 here, while no base list at all passes nullptr
      // and keeps ours.
      const int32_t b = bs && j < bs->size() ? (*bs)[j] : 0;
      out[j] = MergeInt(rule, j < st.size() ? st[j] : 0, bs ? &b : nullptr,
                        j < list->size() ? (*list)[j] : 0);
    }
    return eng::CloudValue(std::move(out));
  }
  return ours;  // dates: nothing to join
}
