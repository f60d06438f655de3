// The settings reader on arbitrary text: it never crashes or throws, and whatever the file
// holds, every setting stays in its valid range (a bad value is reported and skipped).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/SettingsFile.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "settings fuzz: %s\n--- file ---\n%s\n", what.c_str(), text.c_str());
  std::abort();
}

bool Digits(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool Between(double v, double lo, double hi) {
  return std::isfinite(v) && v >= lo && v <= hi;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  eng::Settings s;
  std::vector<std::string> errors, warnings;
  eng::SettingsFile::ApplyText(text, "fuzz.toml", s, errors, warnings);

  if (!Digits(s.adAppId, 10)) Fail("ads.app_id", text);
  for (const std::string* id :
       {&s.bannerPlacementId, &s.interstitialPlacementId, &s.rewardVideoPlacementId})
    if (!Digits(*id, 6)) Fail("a placement id", text);
  for (const eng::CloudCredentials* c : {&s.testCredentials, &s.releaseCredentials})
    if (c->serverUrl.rfind("https://", 0) != 0) Fail("a server url", text);
  if (s.privacyContractUrl.rfind("https://", 0) != 0) Fail("privacy.contract_url", text);
  if (!Between(s.adLatencySeconds, 0, 600) || !Between(s.adFillRate, 0, 1) ||
      !Between(s.rewardVideoSeconds, 0, 600))
    Fail("an ads number", text);
  if (!Between(s.faultFailChance, 0, 1) || !Between(s.faultSilentChance, 0, 1) ||
      !Between(s.faultDelaySeconds, 0, 600))
    Fail("a faults number", text);
  for (const std::string& e : errors)
    if (e.empty()) Fail("an empty error line", text);
  return 0;
}
