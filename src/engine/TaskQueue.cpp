/*
 * A mutex-guarded list of callbacks that Drain runs in posting order; after Close, posts are
 * dropped.
 */
#include <exception>

#include "platform/task.h"

namespace eng {

void TaskQueue::Post(std::function<void()> fn) {
  std::lock_guard lock(m_);
  if (closed_) return;
  items_.push_back(std::move(fn));
}

void TaskQueue::Drain(const std::function<void(const std::string&)>& onError) {
  // Swapped out so callbacks run unlocked and may Post; what they post waits for the next Drain.
  std::vector<std::function<void()>> now;
  {
    std::lock_guard lock(m_);
    now.swap(items_);
  }
  for (auto& fn : now) {
    try {
      fn();
    } catch (const std::exception& e) {
      if (onError) onError(e.what());
    } catch (...) {
      if (onError) onError("unknown exception");
    }
  }
}

void TaskQueue::Close() {
  // Declared before the lock, so the callbacks are destroyed after it is released.
  std::vector<std::function<void()>> dropped;
  std::lock_guard lock(m_);
  closed_ = true;
  dropped.swap(items_);
}

bool TaskQueue::Closed() const {
  std::lock_guard lock(m_);
  return closed_;
}

size_t TaskQueue::Pending() const {
  std::lock_guard lock(m_);
  return items_.size();
}

}  // namespace eng
