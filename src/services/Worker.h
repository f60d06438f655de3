#pragma once
// One background thread with a job queue. Jobs run one at a time in the order they were
// posted, never on the caller's thread. The destructor runs the jobs already posted, then joins.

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
  std::mutex m_;
  std::condition_variable cv_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  bool busy_ = false;
#ifdef __EMSCRIPTEN__
  int wakeTimer_ = 0;  // the browser build runs jobs from a timer on the main thread (0: none)
#endif
  std::thread thread_;  // last: started once the rest is ready
};

}  // namespace services
