#pragma once
// A fast copy of the sessions beside the store that keeps them. The store writes a session here
// when it makes one and drops it here before it deletes it, and never copies one in on a miss,
// so an ended session cannot come back; a miss is answered by the store itself. May throw
// StoreError.

#include <cstdint>
#include <optional>
#include <string>

#include "Store.h"

namespace sbs {

class SessionCache {
 public:
  virtual ~SessionCache() = default;
  virtual void PutSession(const std::string& tokenHash, const SessionRecord& s, int64_t nowMs) = 0;
  // The cached session while it lasts; nullopt when it is not cached or has expired.
  virtual std::optional<SessionRecord> CachedSession(const std::string& tokenHash,
                                                     int64_t nowMs) = 0;
  virtual void DropSession(const std::string& tokenHash) = 0;
};

}  // namespace sbs
