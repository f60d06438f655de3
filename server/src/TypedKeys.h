#pragma once
// Checks the typed keys of a request: {"name": {"type": t, "value": v}} with t one of
// "string", "int32" (a whole number in the 32-bit range), "date" ("YYYY-MM-DD HH:MM:SS") or
// "int32list" (an array of such numbers). Nothing is applied unless every key is right.

#include <nlohmann/json.hpp>
#include <string>

namespace sbs {

class TypedKeys {
 public:
  // Returns "" and fills `out` with the checked keys, or the reason the keys are refused.
  static std::string Check(const nlohmann::json& keys, nlohmann::json& out);
  static bool IsName(const std::string& s);  // class, statistic and key names
  // Keys of `from` set over `into` (`into` is an object).
  static void Merge(nlohmann::json& into, const nlohmann::json& from);
};

}  // namespace sbs
