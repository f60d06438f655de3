#include "services/Worker.h"

namespace services {

Worker::Worker() : thread_([this] { Run(); }) {}

Worker::~Worker() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void Worker::Post(std::function<void()> job) {
  {
    std::lock_guard lock(m_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

void Worker::WaitIdle() {
  std::unique_lock lock(m_);
  for (;;) {
    if (busy_) {
      idle_.wait(lock);
    } else if (!jobs_.empty()) {
      // The thread has not taken the next job yet (its wake-up takes longer than most jobs):
      // run it here. busy_ keeps it the only job running, and the queue's order holds.
      RunNext(lock);
    } else {
      return;
    }
  }
}

void Worker::RunNext(std::unique_lock<std::mutex>& lock) {
  std::function<void()> job = std::move(jobs_.front());
  jobs_.pop_front();
  busy_ = true;
  lock.unlock();
  try {
    job();
  } catch (...) {  // a job reports its own failures; never take the thread down
  }
  job = nullptr;  // what it holds is released before anyone sees it done
  lock.lock();
  busy_ = false;
  // Whoever waits may go on: a waiter for the queue to empty, or the thread for the next job.
  idle_.notify_all();
  if (!jobs_.empty() || stop_) cv_.notify_one();
}

void Worker::Run() {
  std::unique_lock lock(m_);
  for (;;) {
    cv_.wait(lock, [this] { return !busy_ && (stop_ || !jobs_.empty()); });
    if (jobs_.empty()) return;  // stopping, and everything posted has run
    RunNext(lock);
  }
}

}  // namespace services
