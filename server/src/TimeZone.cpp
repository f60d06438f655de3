#include "TimeZone.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace sbs {

namespace {

// Letters, digits, '_', '+' and '-' in '/'-separated parts: a zone name can never leave the
// zone folder.
bool IsZoneName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/') return false;
  char before = '/';
  for (char c : name) {
    bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '+' || c == '-';
    if (!word && !(c == '/' && before != '/')) return false;
    before = c;
  }
  return true;
}

}  // namespace

std::shared_ptr<const TimeZone> TimeZone::Fixed(int64_t offsetSeconds) {
  auto z = std::make_shared<TimeZone>();
  z->fixed_ = true;
  z->fixedOffset_ = offsetSeconds;
  long long minutes = offsetSeconds / 60;
  char name[24];
  std::snprintf(name, sizeof name, "UTC%c%02lld:%02lld", minutes < 0 ? '-' : '+',
                std::llabs(minutes) / 60, std::llabs(minutes) % 60);
  z->name_ = name;
  return z;
}

std::shared_ptr<const TimeZone> TimeZone::Load(const std::string& name, std::string& error,
                                               const std::string& dir) {
  if (!IsZoneName(name)) {
    error = "\"" + name + "\" is not a time zone name (such as \"Asia/Shanghai\")";
    return nullptr;
  }
  std::filesystem::path folder = dir;
  if (folder.empty()) {
    const char* env = std::getenv("TZDIR");
    folder = env && *env ? env : "/usr/share/zoneinfo";
  }
  // An absolute path: Abseil reads it as it stands (a relative one it would look up in $TZDIR).
  std::error_code ec;
  std::string path = (std::filesystem::absolute(folder, ec) / name).string();
  if (ec || !std::filesystem::is_regular_file(path, ec)) {
    error = "time zone \"" + name + "\" is not known here (no file " + path + ")";
    return nullptr;
  }
  auto z = std::make_shared<TimeZone>();
  if (!absl::LoadTimeZone(path, &z->zone_)) {
    error = "time zone \"" + name + "\": " + path + " is not a zone file or is damaged";
    return nullptr;
  }
  z->name_ = name;
  return z;
}

int64_t TimeZone::OffsetAt(int64_t unixSeconds) const {
  if (fixed_) return fixedOffset_;
  return zone_.At(absl::FromUnixSeconds(unixSeconds)).offset;
}

int64_t TimeZone::FirstInstantAtOrAfter(int64_t localSeconds) const {
  if (fixed_) return localSeconds - fixedOffset_;
  // A local time that clocks skipped starts at the change; one they repeat, at its first pass.
  absl::TimeZone::TimeInfo t = zone_.At(absl::CivilSecond(1970, 1, 1, 0, 0, 0) + localSeconds);
  return absl::ToUnixSeconds(t.kind == absl::TimeZone::TimeInfo::SKIPPED ? t.trans : t.pre);
}

}  // namespace sbs
