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
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void Worker::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_);
      cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything posted has run
      job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
    }
    try {
      job();
    } catch (...) {  // a job reports its own failures; never take the thread down
    }
    {
      std::lock_guard lock(m_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}

}  // namespace services
