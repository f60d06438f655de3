#pragma once
// A time zone's offsets from UTC over time: a fixed offset, or an IANA zone read from the
// system's zone files (TZif, in $TZDIR or /usr/share/zoneinfo) by Abseil's time library. Past a
// file's last listed transition its closing rule (a POSIX TZ string) gives the offsets: "slim"
// files list few transitions, and the system's files list them only to 2037.

#include <absl/time/time.h>

#include <cstdint>
#include <memory>
#include <string>

namespace sbs {

class TimeZone {
 public:
  static std::shared_ptr<const TimeZone> Fixed(int64_t offsetSeconds);
  // The zone `name` ("Asia/Shanghai"); nullptr with `error` set when the name is not a zone
  // name or its file is missing or damaged. `dir` empty: $TZDIR or /usr/share/zoneinfo.
  // Abseil keeps a zone it has read (or failed to read) by its file's path for the life of the
  // process: a file changed afterwards is not read again.
  static std::shared_ptr<const TimeZone> Load(const std::string& name, std::string& error,
                                              const std::string& dir = "");

  const std::string& Name() const { return name_; }
  // Seconds to add to a UTC time (Unix seconds) for the local time there.
  int64_t OffsetAt(int64_t unixSeconds) const;
  // The first UTC instant (Unix seconds) whose local time is at or after `localSeconds`
  // (local seconds since 1970-01-01 00:00): a local midnight, or the instant a gap skipped to.
  int64_t FirstInstantAtOrAfter(int64_t localSeconds) const;

 private:
  std::string name_;
  bool fixed_ = false;
  int64_t fixedOffset_ = 0;  // when fixed_
  absl::TimeZone zone_;      // otherwise
};

}  // namespace sbs
