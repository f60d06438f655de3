#include "autoplay/RunReport.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace autoplay {
namespace {

// Seconds as written in the report: rounded to `decimals`, so equal runs give equal bytes and
// the line stays short.
double Rounded(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

}  // namespace

std::string RunReport::ToJson() const {
  // ordered_json keeps the keys in the order they are set.
  nlohmann::ordered_json j;
  j["run"] = run;
  j["score"] = score;
  j["score_digits"] = ScoreDigits();
  j["stages"] = stages;
  j["revives"] = revives;
  j["time"] = Rounded(time, 3);
  j["souls"] = souls;
  j["level"] = level;
  j["exp"] = exp;
  j["frames"] = frames;
  j["difficulty"] = difficulty;
  j["super"] = superMode;
  j["signin_souls"] = signinSouls;
  j["talent_prices"] = talentPrices;
  j["money"] = money;
  j["profile_loads"] = profileLoads;
  j["unexplained"] = unexplained;
  if (!trace.empty()) {
    nlohmann::ordered_json samples = nlohmann::ordered_json::array();
    for (const auto& [t, digits] : trace) samples.push_back({Rounded(t, 1), digits});
    j["trace"] = std::move(samples);
  }
  // Texts from the game are digit strings, but a damaged one must not break the line.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace autoplay
