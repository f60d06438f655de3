/*
 * Validates typed keys from JSON and merges them into a stored object. Check tests the name, the
 * shape and then the value by its type, and stops at the first failure with a reason. Merge does
 * no checking of its own, so its input should have passed Check.
 */
#include "TypedKeys.h"

#include <cstdint>
#include <cstdio>

namespace sbs {

namespace {

constexpr size_t kMaxKeys = 256;
constexpr size_t kMaxString = 64 * 1024;
constexpr size_t kMaxList = 10000;

bool IsInt32(const nlohmann::json& v) {
  // Unsigned values are tested first because is_number_integer is true for them too, and
  // 18446744073709551615 read as int64_t would turn into -1.
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t{INT32_MAX};
  if (v.is_number_integer()) {
    int64_t x = v.get<int64_t>();
    return x >= INT32_MIN && x <= INT32_MAX;
  }
  return false;
}

bool IsDate(const std::string& s) {
  int y, mo, d, h, mi, se;
  char tail;
  // The final %c must find nothing: a seventh conversion would mean text after the seconds.
  if (s.size() != 19 ||
      std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6)
    return false;
  // The widths in the format are only maxima, so the separators are also checked at their fixed
  // positions.
  if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return false;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1]) return false;
  // 2000 is a leap year and 1900 is not. The table allows 29 days in February, so other years are
  // refused here.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return false;
  // Second 60 is accepted, as in a leap second.
  return h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && se >= 0 && se <= 60;
}

}  // namespace

bool TypedKeys::IsName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
              (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

std::string TypedKeys::Check(const nlohmann::json& keys, nlohmann::json& out) {
  if (!keys.is_object()) return "\"keys\" must be an object";
  if (keys.size() > kMaxKeys) return "too many keys";
  // Built aside, so a refusal halfway leaves `out` as it was.
  nlohmann::json checked = nlohmann::json::object();
  for (auto& [name, typed] : keys.items()) {
    if (!IsName(name)) return "bad key name \"" + name + "\"";
    if (!typed.is_object() || typed.size() != 2 || !typed.contains("type") ||
        !typed.contains("value") || !typed["type"].is_string())
      return "key \"" + name + "\" must be {\"type\", \"value\"}";
    const std::string type = typed["type"].get<std::string>();
    const nlohmann::json& v = typed["value"];
    bool ok = false;
    if (type == "string")
      ok = v.is_string() && v.get_ref<const std::string&>().size() <= kMaxString;
    else if (type == "int32")
      ok = IsInt32(v);
    else if (type == "date")
      ok = v.is_string() && IsDate(v.get<std::string>());
    else if (type == "int32list") {
      ok = v.is_array() && v.size() <= kMaxList;
      // An empty list passes; the loop ends at the first bad element.
      for (size_t i = 0; ok && i < v.size(); ++i) ok = IsInt32(v[i]);
    } else
      return "key \"" + name + "\" has an unknown type \"" + type + "\"";
    if (!ok) return "key \"" + name + "\" does not hold a " + type;
    checked[name] = {{"type", type}, {"value", v}};
  }
  out = std::move(checked);
  return "";
}

void TypedKeys::Merge(nlohmann::json& into, const nlohmann::json& from) {
  if (!into.is_object()) into = nlohmann::json::object();
  // Replaces the whole entry, type and value together, so a key may change its type.
  for (auto& [k, v] : from.items()) into[k] = v;
}

}  // namespace sbs
