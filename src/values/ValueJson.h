#pragma once
// Stored values on the wire, as the server and its HTTP clients send them: each key is
// {"type": t, "value": v} with t a TypeName: a string, a whole number, a DateText, or an array
// of whole numbers.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "values/StoredValue.h"

namespace values {

nlohmann::json ToJson(const Value& v);
nlohmann::json KeysJson(const std::map<std::string, Value>& keys);

// The value of {"type": t, "value": v}, or nullopt when it is not one that may be stored.
std::optional<Value> FromJson(const nlohmann::json& typed);

// Checks the keys of a save ({"name": {"type": t, "value": v}, ...}) with CheckKeys' rules:
// returns "" and sets `out` to the checked keys, or the reason they are refused (then `out` is
// left as it was).
std::string CheckKeysJson(const nlohmann::json& keys, nlohmann::json& out);

}  // namespace values
