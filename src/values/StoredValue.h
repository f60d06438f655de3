#pragma once
// The typed values the cloud stores keep (string, 32-bit integer, date, list of 32-bit
// integers) and the one set of rules every store applies to them: which names a class,
// statistic or key may have, which values may be stored, and their stored text. The local
// store, the game's HTTP client and the server all check a save with these rules, so a key
// that one of them keeps is kept by all.
//
//   values::IsName("TalentLevel")          // true; "Talent-Level", "1Level", "键" are not names
//   values::ParseDate("2023-02-31 00:00:00")  // nullopt: no such day
//   values::Problem(values::Value(values::Date{2024, 2, 29, 23, 59, 60}))  // "": it may be stored

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace values {

// A calendar day and a wall-clock time, stored as "YYYY-MM-DD HH:MM:SS".
struct Date {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  bool operator==(const Date&) const = default;
};

// A stored value; the alternatives in the order of Type.
using Value = std::variant<std::string, int32_t, Date, std::vector<int32_t>>;

enum class Type { kString, kInt32, kDate, kInt32List };

constexpr size_t kMaxNameBytes = 64;
constexpr size_t kMaxStringBytes = 64 * 1024;
constexpr size_t kMaxListLength = 10000;
constexpr size_t kMaxKeysPerSave = 256;

Type TypeOf(const Value& v);
const char* TypeName(Type t);  // "string", "int32", "date", "int32list"
std::optional<Type> TypeNamed(std::string_view name);

// A class, statistic or key name: 1 to 64 of A-Z, a-z, _ and (not first) 0-9.
bool IsName(std::string_view s);

// A real day of the Gregorian calendar in the years 0 to 9999, 00:00:00 to 23:59:60 (a leap
// second).
bool IsDate(const Date& d);
std::string DateText(const Date& d);  // "YYYY-MM-DD HH:MM:SS"; meaningful for an IsDate date
// Exactly "YYYY-MM-DD HH:MM:SS" (digits only, no signs or spaces) naming an IsDate date.
std::optional<Date> ParseDate(std::string_view s);

// Why `v` cannot be stored ("" when it can): a text over 64 KiB or holding a NUL, a date that
// is not IsDate, a list of more than 10000 elements.
std::string Problem(const Value& v);
// Why the keys of one save cannot be stored ("" when they can): more than 256 keys, a name that
// is not IsName, or a value with a Problem. A save is kept whole or not at all.
std::string CheckKeys(const std::map<std::string, Value>& keys);

// The stored text of a value: a string as it is, an integer in decimal, a date as DateText, a
// list as decimal integers joined by commas ("" for an empty list).
std::string Text(const Value& v);
// The value of type `t` whose stored text is `text`, or nullopt when there is none or it has a
// Problem.
std::optional<Value> FromText(Type t, std::string_view text);
// A whole number within the 32-bit range, or nullopt.
std::optional<int32_t> Int32Of(int64_t x);

}  // namespace values
