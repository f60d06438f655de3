#pragma once
// Programmer errors: a call the runtime's contract forbids (Step from inside a frame, destroying
// the Overlay, ...). SB_ASSERT(log, cond, message) writes message to the log when cond is false
// and yields false, so the caller can recover (`if (!SB_ASSERT(...)) return;`). Debug and
// sanitizer builds define SB_ASSERT_ABORTS: there the failed check also aborts, so the fault is
// found where it happens instead of in a log nobody reads.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/engine.h"

namespace eng {

#ifdef SB_ASSERT_ABORTS
inline constexpr bool kAssertAborts = true;
#else
inline constexpr bool kAssertAborts = false;
#endif

// The failed branch of SB_ASSERT.
inline bool AssertFailed(Log& log, const std::string& message, const char* file, int line) {
  log.Error(message);
  if constexpr (kAssertAborts) {
    std::fprintf(stderr, "%s:%d: programmer error: %s\n", file, line, message.c_str());
    std::abort();
  }
  return false;
}

}  // namespace eng

#define SB_ASSERT(log, cond, message) \
  (static_cast<bool>(cond) ? true : ::eng::AssertFailed((log), (message), __FILE__, __LINE__))
