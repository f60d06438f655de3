#pragma once
// A time zone's offsets from UTC over time: a fixed offset, or the transitions of an IANA zone
// read from the system's zone files (TZif, in $TZDIR or /usr/share/zoneinfo). After the file's
// last transition its last offset holds (the files list transitions to 2037).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sbs {

class TimeZone {
 public:
  static std::shared_ptr<const TimeZone> Fixed(int64_t offsetSeconds);
  // The zone `name` ("Asia/Shanghai"); nullptr with `error` set when the name is not a zone
  // name or its file cannot be read. `dir` empty: $TZDIR or /usr/share/zoneinfo.
  static std::shared_ptr<const TimeZone> Load(const std::string& name, std::string& error,
                                              const std::string& dir = "");
  // The same from a zone file's bytes (`name` for messages).
  static std::shared_ptr<const TimeZone> Parse(const std::string& bytes, const std::string& name,
                                               std::string& error);

  const std::string& Name() const { return name_; }
  // Seconds to add to a UTC time (Unix seconds) for the local time there.
  int64_t OffsetAt(int64_t unixSeconds) const;
  // The first UTC instant (Unix seconds) whose local time is at or after `localSeconds`
  // (local seconds since 1970-01-01 00:00): a local midnight, or the instant a gap skipped to.
  int64_t FirstInstantAtOrAfter(int64_t localSeconds) const;

 private:
  std::string name_;
  std::vector<int64_t> at_;      // transition instants, ascending
  std::vector<int64_t> offset_;  // offset_[0] before at_[0]; offset_[i + 1] from at_[i]
};

}  // namespace sbs
