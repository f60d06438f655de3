// The service worker of a program without threads (the browser build): jobs run one at a
// time in the order they were posted, on the main thread, from a browser timer that fires
// after the call that posted them has returned (never inside it). The destructor cancels the
// timer and runs the jobs already posted.
#include "services/Worker.h"

#include <emscripten/eventloop.h>

namespace services {

Worker::Worker() = default;

Worker::~Worker() {
  stop_ = true;  // jobs posted from here on run in the loop below, not from a timer
  if (wakeTimer_) emscripten_clear_timeout(wakeTimer_);
  wakeTimer_ = 0;
  Run();
}

void Worker::Post(std::function<void()> job) {
  jobs_.push_back(std::move(job));
  if (wakeTimer_ || stop_) return;
  wakeTimer_ = emscripten_set_timeout(
      [](void* self) {
        auto* w = static_cast<Worker*>(self);
        w->wakeTimer_ = 0;
        w->Run();
      },
      0, this);
}

void Worker::WaitIdle() {
  if (busy_) return;  // called from one of its own jobs: the rest follows that job
  Run();
}

void Worker::Run() {
  busy_ = true;
  while (!jobs_.empty()) {
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    job();
  }
  busy_ = false;
}

}  // namespace services
