#include "autoplay/RunReport.h"

#include <cstdio>

namespace autoplay {
namespace {

// Digit texts and the difficulty are plain ASCII, but are escaped anyway.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

std::string TraceJson(const std::vector<std::pair<double, int>>& trace) {
  if (trace.empty()) return "";
  std::string out = ",\"trace\":[";
  for (size_t i = 0; i < trace.size(); ++i) {
    char b[48];
    std::snprintf(b, sizeof b, "%s[%.1f,%d]", i ? "," : "", trace[i].first, trace[i].second);
    out += b;
  }
  return out + "]";
}

std::string QuotedList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + Quoted(items[i]);
  return out + "]";
}

}  // namespace

std::string RunReport::ToJson() const {
  char t[32];
  std::snprintf(t, sizeof t, "%.3f", time);
  return "{\"run\":" + std::to_string(run) + ",\"score\":" + Quoted(score) +
         ",\"score_digits\":" + std::to_string(ScoreDigits()) +
         ",\"stages\":" + std::to_string(stages) + ",\"revives\":" + std::to_string(revives) +
         ",\"time\":" + t + ",\"souls\":" + Quoted(souls) + ",\"level\":" + std::to_string(level) +
         ",\"exp\":" + Quoted(exp) + ",\"frames\":" + std::to_string(frames) +
         ",\"difficulty\":" + Quoted(difficulty) + ",\"super\":" + (superMode ? "true" : "false") +
         ",\"signin_souls\":" + QuotedList(signinSouls) +
         ",\"talent_prices\":" + QuotedList(talentPrices) + ",\"money\":" + Quoted(money) +
         ",\"profile_loads\":" + std::to_string(profileLoads) +
         ",\"unexplained\":" + std::to_string(unexplained) + TraceJson(trace) + "}";
}

}  // namespace autoplay
