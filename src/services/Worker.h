#pragma once
// One background thread with a job queue. Jobs run one at a time in the order they were
// posted, never inside Post: on the thread, or on a thread waiting in WaitIdle, which runs the
// jobs the thread has not taken yet rather than wait for it to wake. The destructor runs the
// jobs already posted, then joins.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace services {

class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Post(std::function<void()> job);  // any thread
  void WaitIdle();  // blocks until every job posted so far has run (tests, shutdown)

 private:
  void Run();
  void RunNext(std::unique_lock<std::mutex>& lock);  // the front job, with m_ held around it
  std::mutex m_;
  std::condition_variable cv_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  bool busy_ = false;  // a job is running (on the thread or in WaitIdle)
#ifdef __EMSCRIPTEN__
  int wakeTimer_ = 0;  // the browser build runs jobs from a timer on the main thread (0: none)
#endif
  std::thread thread_;  // last: started once the rest is ready
};

}  // namespace services
