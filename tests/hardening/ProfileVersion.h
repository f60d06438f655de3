#pragma once
// Profile objects whose every key is made from one version number, and the check that tells
// which version a stored object is (or that it is a mix of several, or damaged).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud.h"

struct ProfileVersion {
  static std::string Digits(int64_t v, size_t count) {
    std::string s = std::to_string(v);
    std::string out;
    while (out.size() < count) out += s;
    return out;
  }
  static eng::CloudObject Make(int64_t v) {
    eng::CloudObject o;
    o.className = "PlayerData";
    o.Set("Exp", std::to_string(v));
    o.Set("Money", Digits(v, 4000));  // a few pages of the store per save
    o.Set("AdExp", std::to_string(v * 7));
    o.Set("HighestScore", Digits(v, 30));
    o.Set("Level", static_cast<int32_t>(v % 1000000 + 1));
    o.Set("CurRobotId", static_cast<int32_t>(v % 7 + 1));
    o.Set("RegisterTime", eng::DateTime::FromWallSeconds(1700000000 + v));
    o.Set("TalentLevel", std::vector<int32_t>(1000, static_cast<int32_t>(v % 21)));
    return o;
  }
  // The version of a stored object, or nothing when its keys disagree or one is missing.
  static std::optional<int64_t> Of(const eng::CloudObject& stored) {
    const auto* exp = stored.Get("Exp") ? std::get_if<std::string>(stored.Get("Exp")) : nullptr;
    if (!exp || exp->empty() || exp->size() > 18) return std::nullopt;
    const int64_t v = std::stoll(*exp);
    const eng::CloudObject want = Make(v);
    for (const auto& [key, value] : want.keys) {
      const eng::CloudValue* got = stored.Get(key);
      if (!got || *got != value) return std::nullopt;
    }
    return v;
  }
};
