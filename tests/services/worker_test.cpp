// The services' job queue: one job at a time, in order, whether its thread or a thread waiting
// in WaitIdle runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "services/Worker.h"

namespace {

TEST(WorkerTest, JobsRunOnceInOrderOneAtATimeWhoeverRunsThem) {
  std::atomic<int> running{0}, mostAtOnce{0};
  std::mutex m;
  std::vector<int> ran;
  int posted = 0;
  // Each job stays a while, so that two running at once would overlap.
  auto job = [&](int n) {
    return [&, n] {
      const int now = ++running;
      for (int most = mostAtOnce; now > most && !mostAtOnce.compare_exchange_weak(most, now);) {
      }
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(30);
      while (std::chrono::steady_clock::now() < until) {
      }
      {
        std::lock_guard lock(m);
        ran.push_back(n);
      }
      --running;
    };
  };
  auto ranCount = [&] {
    std::lock_guard lock(m);
    return static_cast<int>(ran.size());
  };
  {
    services::Worker w;
    std::atomic<bool> stop{false};
    std::atomic<int> lateReturns{0};
    // A second thread waits now and then too, racing the first and the worker's own thread.
    std::atomic<int> postedSoFar{0};
    std::thread other([&] {
      while (!stop) {
        const int before = postedSoFar;
        w.WaitIdle();
        if (ranCount() < before) ++lateReturns;
      }
    });
    for (int round = 0; round < 200; ++round) {
      const int burst = 1 + round % 4;
      for (int k = 0; k < burst; ++k) w.Post(job(posted++));
      postedSoFar = posted;
      if (round % 3 == 0)  // sometimes the thread takes them before anyone waits
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      w.WaitIdle();
      if (ranCount() < posted) ++lateReturns;
    }
    stop = true;
    other.join();
    EXPECT_EQ(lateReturns.load(), 0) << "WaitIdle returned before every job posted had run";
    for (int k = 0; k < 5; ++k) w.Post(job(posted++));  // the destructor runs what is left
  }
  EXPECT_EQ(mostAtOnce.load(), 1);
  std::vector<int> expected(static_cast<size_t>(posted));
  for (int i = 0; i < posted; ++i) expected[static_cast<size_t>(i)] = i;
  EXPECT_EQ(ran, expected);
}

}  // namespace
