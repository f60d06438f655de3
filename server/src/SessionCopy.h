#pragma once
// The board's copy of the sessions, so that a score post checks its session in the same
// storage step as the post. The store keeps the sessions and answers every other lookup; it
// writes a session here when it makes one and drops it here before it deletes it, and never
// copies one in later, so an ended session cannot come back. A session missing here is
// looked up in the store. May throw StoreError.

#include <cstdint>
#include <string>

#include "Store.h"

namespace sbs {

class SessionCopy {
 public:
  virtual ~SessionCopy() = default;
  virtual void PutSession(const std::string& tokenHash, const SessionRecord& s, int64_t nowMs) = 0;
  virtual void DropSession(const std::string& tokenHash) = 0;
};

}  // namespace sbs
