// The settings reader on arbitrary text: it never crashes or throws; a file it refuses leaves
// every setting as it was (all or nothing); and whatever the file holds, every setting stays
// valid (a bad value refuses the file). The checks below are written from the reader's rules,
// not by calling them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/SettingsFile.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& text) {
  // The text goes through %s, so the print stops at its first zero byte even when fewer than 4000
  // bytes were shown.
  std::fprintf(stderr, "settings fuzz: %s\n--- file (first 4000 bytes) ---\n%s\n", what.c_str(),
               text.substr(0, 4000).c_str());
  // An abort, not an exception or an exit, so the fuzzer records the input as a crash.
  std::abort();
}

// The length must match exactly, so an empty string fails for any n above 0; leading zeros count
// as digits like the rest.
bool Digits(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Both ends are in range; NaN and the infinities fail.
bool Between(double v, double lo, double hi) {
  return std::isfinite(v) && v >= lo && v <= hi;
}

// compare() cuts the count to what s holds, so an s shorter than the prefix, or empty, is unequal
// and nothing throws.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// A server address: https:// to anywhere; plain http:// only to this machine, that is to
// 127.0.0.1, localhost or [::1] with nothing after the host but a port or a path.
bool ServerUrlOk(const std::string& url) {
  if (StartsWith(url, "https://")) return true;
  for (const std::string host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    if (!StartsWith(url, host)) continue;
    if (url.size() == host.size() || url[host.size()] == ':' || url[host.size()] == '/')
      return true;
  }
  return false;
}

bool Same(const eng::CloudCredentials& a, const eng::CloudCredentials& b) {
  return a.clientId == b.clientId && a.clientToken == b.clientToken && a.serverUrl == b.serverUrl;
}

// Every field of the settings struct.
bool Same(const services::ProgramSettings& a, const services::ProgramSettings& b) {
  // Numbers are compared exactly, with no tolerance, since an untouched setting equals its default
  // to the bit. A field added to the struct has to be added here by hand, or a refused file could
  // change it unnoticed.
  return Same(a.testCredentials, b.testCredentials) &&
         Same(a.releaseCredentials, b.releaseCredentials) && a.cloudBackend == b.cloudBackend &&
         a.region == b.region && a.analyticsEnabled == b.analyticsEnabled &&
         a.analyticsChannel == b.analyticsChannel && a.analyticsVersion == b.analyticsVersion &&
         a.adAppId == b.adAppId && a.bannerPlacementId == b.bannerPlacementId &&
         a.interstitialPlacementId == b.interstitialPlacementId &&
         a.rewardVideoPlacementId == b.rewardVideoPlacementId &&
         a.attributionActionSetId == b.attributionActionSetId &&
         a.attributionSecretKey == b.attributionSecretKey &&
         a.privacyContractUrl == b.privacyContractUrl && a.loginTestMode == b.loginTestMode &&
         a.adsTestMode == b.adsTestMode &&
         a.simulatedAds.latencySeconds == b.simulatedAds.latencySeconds &&
         a.simulatedAds.fillRate == b.simulatedAds.fillRate &&
         a.simulatedAds.rewardVideoSeconds == b.simulatedAds.rewardVideoSeconds &&
         a.simulatedAds.seed == b.simulatedAds.seed &&
         a.localAccount.displayName == b.localAccount.displayName &&
         a.localAccount.noticeText == b.localAccount.noticeText &&
         a.localAccount.feedText == b.localAccount.feedText &&
         a.faults.enabled == b.faults.enabled && a.faults.failChance == b.faults.failChance &&
         a.faults.delaySeconds == b.faults.delaySeconds &&
         a.faults.silentChance == b.faults.silentChance && a.faults.seed == b.faults.seed &&
         a.muted == b.muted && a.dataDir == b.dataDir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built with its size, so zero bytes inside the input reach the reader.
  const std::string text(reinterpret_cast<const char*>(data), size);
  services::ProgramSettings s;
  std::vector<std::string> errors, warnings;
  // s starts at the defaults, which the checks below rely on; the name given here is the one each
  // message must begin with.
  services::SettingsFile::ApplyText(text, "fuzz.toml", s, errors, warnings);

  // "fuzz.toml:" is 10 characters, so a line of 10 or fewer names the file but says nothing more.
  for (const std::vector<std::string>* lines : {&errors, &warnings})
    for (const std::string& l : *lines)
      if (!StartsWith(l, "fuzz.toml:") || l.size() <= 10) Fail("a line not naming the file", text);
  // The limit is 1048576 bytes: a file of exactly that size may be taken, one byte more must give
  // an error.
  if (size > (size_t{1} << 20) && errors.empty()) Fail("a file over 1 MB was taken", text);
  // Only errors mean a refusal; a file with warnings alone may change settings.
  if (!errors.empty() && !Same(s, services::ProgramSettings{}))
    Fail("a refused file changed a setting", text);

  // From here on the checks run for refused files too, so the defaults themselves must pass every
  // one of them.
  if (!Digits(s.adAppId, 10)) Fail("ads.app_id", text);
  for (const std::string* id :
       {&s.bannerPlacementId, &s.interstitialPlacementId, &s.rewardVideoPlacementId})
    if (!Digits(*id, 6)) Fail("a placement id", text);
  for (const eng::CloudCredentials* c : {&s.testCredentials, &s.releaseCredentials})
    if (!ServerUrlOk(c->serverUrl)) Fail("a server url", text);
  // Stricter than the server addresses: plain http is refused even for this machine.
  if (!StartsWith(s.privacyContractUrl, "https://")) Fail("privacy.contract_url", text);
  if (s.cloudBackend != "local" && s.cloudBackend != "http") Fail("cloud.backend", text);
  if (!Between(s.simulatedAds.latencySeconds, 0, 600) || !Between(s.simulatedAds.fillRate, 0, 1) ||
      !Between(s.simulatedAds.rewardVideoSeconds, 0, 600))
    Fail("an ads number", text);
  if (!Between(s.faults.failChance, 0, 1) || !Between(s.faults.silentChance, 0, 1) ||
      !Between(s.faults.delaySeconds, 0, 600))
    Fail("a faults number", text);
  return 0;
}
