/*
 * Converts single values by visiting the variant: a date is copied field by field into the other
 * side's date type, and the other alternatives pass through as they are. The map overload runs the
 * same conversion over its entries and keeps their keys.
 */
#pragma once
// The cloud's values (platform/cloud.h) as the stored values of values/StoredValue.h, and
// back: the two variants hold the same alternatives in the same order.

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/cloud.h"
#include "values/StoredValue.h"

namespace services {

// Checks only the number of alternatives. Their order has to be kept equal by hand, since
// StoredType relies on it.
static_assert(std::variant_size_v<eng::CloudValue> == std::variant_size_v<values::Value>);

// Uses the position in the variant as the type, so the enumerators must be numbered in the same
// order: a value held at index 2 gives the Type numbered 2.
inline values::Type StoredType(const eng::CloudValue& v) {
  return static_cast<values::Type>(v.index());
}

inline values::Date ToStoredDate(const eng::DateTime& d) {
  return {d.year, d.month, d.day, d.hour, d.minute, d.second};
}

inline eng::DateTime FromStoredDate(const values::Date& d) {
  return {d.year, d.month, d.day, d.hour, d.minute, d.second};
}

inline values::Value ToStored(const eng::CloudValue& v) {
  // The lambda names its return type because std::visit needs the same result type from all
  // alternatives.
  return std::visit(
      [](const auto& x) -> values::Value {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, eng::DateTime>)
          return ToStoredDate(x);
        else
          return x;
      },
      v);
}

inline eng::CloudValue FromStored(values::Value v) {
  return std::visit(
      [](auto&& x) -> eng::CloudValue {
        // x is a reference into the by-value parameter, so decay is needed for the comparison, and
        // strings can be moved out without touching the caller's value.
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, values::Date>)
          return FromStoredDate(x);
        else
          return std::move(x);
      },
      std::move(v));
}

inline std::map<std::string, values::Value> ToStored(
    const std::map<std::string, eng::CloudValue>& keys) {
  std::map<std::string, values::Value> out;
  for (const auto& [k, v] : keys) out.emplace(k, ToStored(v));
  return out;
}

}  // namespace services
