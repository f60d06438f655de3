#pragma once
// Joining two games' changes to one stored profile. A save that meets a profile another game
// saved in between re-reads it and joins, key by key, what is stored now, what this game last
// read or saved (its base) and what it holds now:
// - counters ("Money", "Exp", "AdExp"): stored + (ours - base), at least 0, so both games'
//   earnings and spendings count;
// - the best score and levels ("HighestScore", "Level", the talent levels): the larger;
// - lists of integers: element by element under the key's rule (a missing element counts as 0);
// - every other key: ours.

#include <optional>
#include <string>

#include "platform/cloud.h"

enum class MergeRule { Counter, Larger, Ours };

// The rule of a stored profile key.
MergeRule MergeRuleOf(const std::string& key);

// The joined value of one key. `stored` is the value stored now and `base` this game's value
// as last read or saved (either nullptr when absent: an absent stored value means nobody else
// changed it, so ours stands; without a base, a counter's change is unknown and ours stands).
// Nothing when the stored value is not of the kind of ours (a damaged or foreign value).
std::optional<eng::CloudValue> MergeValue(MergeRule rule, const eng::CloudValue* stored,
                                          const eng::CloudValue* base, const eng::CloudValue& ours);
