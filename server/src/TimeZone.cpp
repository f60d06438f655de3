#include "TimeZone.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace sbs {

namespace {

constexpr int64_t kMaxOffset = 26 * 3600;  // more than any zone has ever used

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

// Big-endian fields of a zone file; `ok` turns false when the bytes run out.
struct Reader {
  const std::string& bytes;
  size_t at = 0;
  bool ok = true;

  bool Has(size_t n) {
    if (bytes.size() - std::min(at, bytes.size()) < n) ok = false;
    return ok;
  }
  uint64_t Unsigned(size_t n) {
    if (!Has(n)) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    at += n;
    return v;
  }
  int64_t Signed(size_t n) {
    uint64_t v = Unsigned(n);
    if (n < 8 && (v >> (8 * n - 1)) != 0) v |= ~uint64_t{0} << (8 * n);
    return static_cast<int64_t>(v);
  }
  void Skip(uint64_t n) {
    if (Has(static_cast<size_t>(n))) at += static_cast<size_t>(n);
  }
};

struct Counts {
  uint64_t isUt = 0, isStd = 0, leap = 0, time = 0, type = 0, chars = 0;
};

// The header at the reader's place: "TZif", the version, 15 reserved bytes, six counts.
bool ReadHeader(Reader& r, char& version, Counts& c) {
  if (!r.Has(44) || r.bytes.compare(r.at, 4, "TZif") != 0) return false;
  version = r.bytes[r.at + 4];
  r.Skip(20);
  c.isUt = r.Unsigned(4);
  c.isStd = r.Unsigned(4);
  c.leap = r.Unsigned(4);
  c.time = r.Unsigned(4);
  c.type = r.Unsigned(4);
  c.chars = r.Unsigned(4);
  return r.ok;
}

}  // namespace

std::shared_ptr<const TimeZone> TimeZone::Fixed(int64_t offsetSeconds) {
  auto z = std::make_shared<TimeZone>();
  z->offset_ = {offsetSeconds};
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
  std::string folder = dir;
  if (folder.empty()) {
    const char* env = std::getenv("TZDIR");
    folder = env && *env ? env : "/usr/share/zoneinfo";
  }
  std::ifstream in(folder + "/" + name, std::ios::binary);
  std::stringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in || bytes.str().empty()) {
    error = "time zone \"" + name + "\" is not known here (no file " + folder + "/" + name + ")";
    return nullptr;
  }
  return Parse(bytes.str(), name, error);
}

std::shared_ptr<const TimeZone> TimeZone::Parse(const std::string& bytes, const std::string& name,
                                                std::string& error) {
  auto fail = [&](const std::string& why) {
    error = "time zone \"" + name + "\": " + why;
    return std::shared_ptr<const TimeZone>();
  };
  Reader r{bytes};
  char version = 0;
  Counts c;
  if (!ReadHeader(r, version, c)) return fail("not a zone file");
  size_t timeSize = 4;
  if (version >= '2') {  // skip the 32-bit data; the 64-bit header and data follow
    r.Skip(c.time * 5 + c.type * 6 + c.chars + c.leap * 8 + c.isStd + c.isUt);
    if (!ReadHeader(r, version, c)) return fail("the 64-bit part is missing");
    timeSize = 8;
  }
  if (c.type == 0 || c.type > 256 || c.time > 100000) return fail("impossible counts");
  std::vector<int64_t> at(c.time);
  std::vector<size_t> type(c.time);
  for (auto& t : at) t = r.Signed(timeSize);
  for (auto& t : type) t = static_cast<size_t>(r.Unsigned(1));
  std::vector<int64_t> utOffset(c.type);
  for (auto& o : utOffset) {
    o = r.Signed(4);
    r.Skip(2);  // is-DST flag, abbreviation index
  }
  if (!r.ok) return fail("cut short");
  for (size_t i = 0; i < at.size(); ++i) {
    if (type[i] >= c.type) return fail("a transition names no type");
    if (i > 0 && at[i] <= at[i - 1]) return fail("transitions out of order");
  }
  for (int64_t o : utOffset)
    if (o < -kMaxOffset || o > kMaxOffset) return fail("an offset beyond a day");

  auto z = std::make_shared<TimeZone>();
  z->name_ = name;
  z->at_ = std::move(at);
  z->offset_.push_back(utOffset[0]);  // before the first transition: the first type
  for (size_t t : type) z->offset_.push_back(utOffset[t]);
  return z;
}

int64_t TimeZone::OffsetAt(int64_t unixSeconds) const {
  auto i = std::upper_bound(at_.begin(), at_.end(), unixSeconds) - at_.begin();
  return offset_[static_cast<size_t>(i)];
}

int64_t TimeZone::FirstInstantAtOrAfter(int64_t localSeconds) const {
  // Within a stretch between transitions local time runs with UTC: its earliest instant at or
  // after the local time is max(start, local - offset), if that is still inside the stretch.
  int64_t best = std::numeric_limits<int64_t>::max();
  for (size_t k = 0; k < offset_.size(); ++k) {
    int64_t start = k == 0 ? std::numeric_limits<int64_t>::min() : at_[k - 1];
    int64_t end = k == at_.size() ? std::numeric_limits<int64_t>::max() : at_[k];
    int64_t candidate = std::max(start, localSeconds - offset_[k]);
    if (candidate < end) best = std::min(best, candidate);
  }
  return best;
}

}  // namespace sbs
