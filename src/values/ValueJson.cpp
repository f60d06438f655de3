/*
 * Carries stored values to and from their {"type", "value"} JSON form. Incoming JSON passes
 * IsTyped for its shape, TypeNamed for its type, Parse for its form and Problem for the storage
 * limits. FromJson reduces a failure at any of these steps to nullopt, while CheckKeysJson words a
 * reason for the sender and hands over the keys only when all of them pass.
 */
#include "values/ValueJson.h"

#include <cstdint>

namespace values {

using nlohmann::json;

namespace {

std::optional<int32_t> Int32OfJson(const json& v) {
  // Must come before the signed case, since is_number_integer is also true for unsigned numbers:
  // 18446744073709551615 read as int64_t would become -1 and pass. A fraction such as 1.5, or even
  // 1.0, is a float to the parser and is refused.
  if (v.is_number_unsigned()) {
    const uint64_t x = v.get<uint64_t>();
    return x <= uint64_t{INT32_MAX} ? std::optional<int32_t>(static_cast<int32_t>(x))
                                    : std::nullopt;
  }
  if (v.is_number_integer()) return Int32Of(v.get<int64_t>());
  return std::nullopt;
}

// The value `v` given as type `t`, with nothing checked beyond its form.
std::optional<Value> Parse(Type t, const json& v) {
  switch (t) {
    case Type::kString:
      if (v.is_string()) return Value(v.get<std::string>());
      return std::nullopt;
    case Type::kInt32:
      if (auto x = Int32OfJson(v)) return Value(*x);
      return std::nullopt;
    case Type::kDate:
      if (!v.is_string()) return std::nullopt;
      if (auto d = ParseDate(v.get_ref<const std::string&>())) return Value(*d);
      return std::nullopt;
    case Type::kInt32List:
      break;
  }
  // The length is tested before the reserve, so an oversized array costs no allocation.
  if (!v.is_array() || v.size() > kMaxListLength) return std::nullopt;
  std::vector<int32_t> out;
  out.reserve(v.size());
  for (const json& e : v) {
    auto x = Int32OfJson(e);
    if (!x) return std::nullopt;
    out.push_back(*x);
  }
  return Value(std::move(out));
}

bool IsTyped(const json& typed) {
  // A third member is refused too. The callers index "type" and "value" on a const json, where a
  // missing key is undefined behaviour, so they must call this first.
  return typed.is_object() && typed.size() == 2 && typed.contains("type") &&
         typed.contains("value") && typed["type"].is_string();
}

}  // namespace

json ToJson(const Value& v) {
  json value;
  switch (TypeOf(v)) {
    case Type::kString:
      value = std::get<std::string>(v);
      break;
    case Type::kInt32:
      value = std::get<int32_t>(v);
      break;
    case Type::kDate:
      value = DateText(std::get<Date>(v));
      break;
    case Type::kInt32List:
      value = std::get<std::vector<int32_t>>(v);
      break;
  }
  // An initializer list of pairs that each start with a string becomes a JSON object, not an
  // array.
  return {{"type", TypeName(TypeOf(v))}, {"value", std::move(value)}};
}

json KeysJson(const std::map<std::string, Value>& keys) {
  json out = json::object();
  for (const auto& [k, v] : keys) out[k] = ToJson(v);
  return out;
}

std::optional<Value> FromJson(const json& typed) {
  if (!IsTyped(typed)) return std::nullopt;
  auto t = TypeNamed(typed["type"].get_ref<const std::string&>());
  if (!t) return std::nullopt;
  auto v = Parse(*t, typed["value"]);
  if (v && !Problem(*v).empty()) return std::nullopt;
  return v;
}

std::string CheckKeysJson(const json& keys, json& out) {
  if (!keys.is_object()) return "\"keys\" must be an object";
  if (keys.size() > kMaxKeysPerSave) return "too many keys";
  // Collected aside, so a refusal halfway through leaves `out` untouched.
  json checked = json::object();
  for (const auto& [name, typed] : keys.items()) {
    if (!IsName(name)) return "bad key name \"" + name + "\"";
    if (!IsTyped(typed)) return "key \"" + name + "\" must be {\"type\", \"value\"}";
    const std::string& type = typed["type"].get_ref<const std::string&>();
    auto t = TypeNamed(type);
    if (!t) return "key \"" + name + "\" has an unknown type \"" + type + "\"";
    auto v = Parse(*t, typed["value"]);
    // A list over kMaxListLength ends here as well, because Parse refuses it before Problem is
    // asked.
    if (!v) return "key \"" + name + "\" does not hold a " + type;
    if (std::string why = Problem(*v); !why.empty())
      return "key \"" + name + "\" does not hold a " + type + ": " + why;
    checked[name] = typed;
  }
  out = std::move(checked);
  return "";
}

}  // namespace values
