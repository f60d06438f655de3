/*
 * Decides which names and values may be stored, and turns values into text and back. FromText
 * parses by type, through ParseInt32, ParseList or ParseDate, and then asks Problem, the same
 * check CheckKeys applies to each value of a save. The parsers take a text whole or return
 * nullopt, so a half-read value does not reach a caller. TypeOf, TypeName and TypeNamed tie a
 * variant's index, its enumerator and its stored name together.
 */
#include "values/StoredValue.h"

#include <charconv>
#include <cstdio>

namespace values {

namespace {

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; IsDate tests that before it calls.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The number written by the digits s[at] .. s[at + n - 1], or -1 when one is not a digit.
int Digits(std::string_view s, size_t at, size_t n) {
  // There is no bounds check here, so at + n may not pass the end of `s`; ParseDate fixes the
  // length at 19 first.
  int x = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    x = x * 10 + (s[i] - '0');
  }
  return x;
}

std::optional<int32_t> ParseInt32(std::string_view s) {
  int64_t x = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  // The number must fill the whole text: "12x" stops short of the end, and "+5" or " 5" does not
  // start as a number for from_chars. "3000000000" fits int64_t and is then refused by Int32Of.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return Int32Of(x);
}

std::optional<std::vector<int32_t>> ParseList(std::string_view s) {
  std::vector<int32_t> out;
  if (s.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t comma = s.find(',', start);
    auto x = ParseInt32(s.substr(start, comma == std::string_view::npos ? s.npos : comma - start));
    // An empty piece is no number, so "1,,2" and "1," are refused; only a wholly empty text is the
    // empty list.
    if (!x) return std::nullopt;
    out.push_back(*x);
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

}  // namespace

Type TypeOf(const Value& v) {
  // Right only while Type lists its enumerators in the order of Value's alternatives.
  return static_cast<Type>(v.index());
}

const char* TypeName(Type t) {
  switch (t) {
    case Type::kString:
      return "string";
    case Type::kInt32:
      return "int32";
    case Type::kDate:
      return "date";
    case Type::kInt32List:
      break;
  }
  return "int32list";
}

std::optional<Type> TypeNamed(std::string_view name) {
  // A new Type must join this list, or its name is not recognised when read back.
  for (Type t : {Type::kString, Type::kInt32, Type::kDate, Type::kInt32List})
    if (name == TypeName(t)) return t;
  return std::nullopt;
}

bool IsName(std::string_view s) {
  if (s.empty() || s.size() > kMaxNameBytes) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    // Compared as bytes, not with isalpha, so the locale has no say and the bytes of a multi-byte
    // UTF-8 character are refused.
    const char c = s[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                    (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

bool IsDate(const Date& d) {
  if (d.year < 0 || d.year > 9999 || d.month < 1 || d.month > 12) return false;
  // Comes after the month test, which DaysIn relies on. 2024-02-29 passes; 1900-02-29 does not, as
  // 1900 divides by 100 but not by 400.
  if (d.day < 1 || d.day > DaysIn(d.year, d.month)) return false;
  return d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 && d.second >= 0 &&
         d.second <= 60;
}

std::string DateText(const Date& d) {
  // Problem also prints refused dates, whose fields may be any int: six of 11 characters, five
  // separators and the NUL make 72 bytes.
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return buf;
}

std::optional<Date> ParseDate(std::string_view s) {
  // The length is tested first, so the fixed positions after it exist.
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  Date d{Digits(s, 0, 4),  Digits(s, 5, 2),  Digits(s, 8, 2),
         Digits(s, 11, 2), Digits(s, 14, 2), Digits(s, 17, 2)};
  if (!IsDate(d)) return std::nullopt;  // a field that was not digits is -1
  return d;
}

std::string Problem(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    if (s->size() > kMaxStringBytes)
      return "a text longer than " + std::to_string(kMaxStringBytes) + " bytes";
    if (s->find('\0') != std::string::npos) return "a text holding a NUL character";
  } else if (const auto* d = std::get_if<Date>(&v)) {
    if (!IsDate(*d)) return "not a calendar date and time (" + DateText(*d) + ")";
  } else if (const auto* l = std::get_if<std::vector<int32_t>>(&v)) {
    if (l->size() > kMaxListLength)
      return "a list longer than " + std::to_string(kMaxListLength) + " elements";
  }
  return "";
}

std::string CheckKeys(const std::map<std::string, Value>& keys) {
  if (keys.size() > kMaxKeysPerSave) return "too many keys";
  for (const auto& [name, v] : keys) {
    if (!IsName(name)) return "bad key name \"" + name + "\"";
    if (std::string why = Problem(v); !why.empty())
      return "key \"" + name + "\" does not hold a " + TypeName(TypeOf(v)) + ": " + why;
  }
  return "";
}

std::string Text(const Value& v) {
  switch (TypeOf(v)) {
    case Type::kString:
      return std::get<std::string>(v);
    case Type::kInt32:
      return std::to_string(std::get<int32_t>(v));
    case Type::kDate:
      return DateText(std::get<Date>(v));
    case Type::kInt32List:
      break;
  }
  std::string out;
  for (int32_t x : std::get<std::vector<int32_t>>(v)) {
    // A written number is never empty, so an empty `out` means the first element: {1, -2} gives
    // "1,-2".
    if (!out.empty()) out += ',';
    out += std::to_string(x);
  }
  return out;
}

std::optional<Value> FromText(Type t, std::string_view text) {
  std::optional<Value> v;
  switch (t) {
    case Type::kString:
      v = Value(std::string(text));
      break;
    case Type::kInt32:
      if (auto x = ParseInt32(text)) v = Value(*x);
      break;
    case Type::kDate:
      if (auto d = ParseDate(text)) v = Value(*d);
      break;
    case Type::kInt32List:
      if (auto l = ParseList(text)) v = Value(std::move(*l));
      break;
  }
  // ParseList has no length limit and a string is taken as it is; their limits are applied here.
  if (v && !Problem(*v).empty()) return std::nullopt;
  return v;
}

std::optional<int32_t> Int32Of(int64_t x) {
  if (x < INT32_MIN || x > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(x);
}

}  // namespace values
