// Asynchronous tasks: resumption between frames, ownership, failures, shutdown.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/task.h"
#include "support/Harness.h"

using namespace eng;

namespace {

// Runs fn on a thread of its own and waits for it; false (fn not run) in a build without
// threads (the WebAssembly one).
bool OnAnotherThread(std::function<void()> fn) {
  try {
    std::thread(std::move(fn)).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

struct Guard {
  int* count;
  ~Guard() { ++*count; }
};

struct Worker : Component {
  std::vector<std::string>* j = nullptr;
  int* framesFreed = nullptr;

  void OnFrame() override { j->push_back("frame"); }

  Task Run(Async<int> a) {
    Guard g{framesFreed};  // destroyed with the coroutine frame
    j->push_back("start");
    int v = co_await a;
    j->push_back("got " + std::to_string(v));
    co_await NextFrame();
    j->push_back("next");
  }
  Task Fail() {
    co_await NextFrame();
    throw std::runtime_error("lost connection");
  }
};

}  // namespace

TEST(Tasks, ResumeOnlyInStepOneOfALaterFrame) {
  Harness h;
  std::vector<std::string> j;
  int freed = 0;
  auto& w = h.rt.CreateRoot("W").Add<Worker>();
  w.j = &j;
  w.framesFreed = &freed;
  auto [p, a] = MakeAsync<int>();
  StartTask(w, w.Run(a));
  EXPECT_EQ(j, (std::vector<std::string>{"start"}));
  p.Set(7);
  EXPECT_EQ(j.size(), 1u);  // never inside the call that completed it
  h.Step();
  EXPECT_EQ(j, (std::vector<std::string>{"start", "got 7", "frame"}));
  h.Step();
  EXPECT_EQ(j, (std::vector<std::string>{"start", "got 7", "frame", "next", "frame"}));
  EXPECT_EQ(freed, 1);  // a finished task is freed
}

TEST(Tasks, CompletedFromAnotherThread) {
  Harness h;
  std::vector<std::string> j;
  int freed = 0;
  auto& w = h.rt.CreateRoot("W").Add<Worker>();
  w.j = &j;
  w.framesFreed = &freed;
  auto [p, a] = MakeAsync<int>();
  StartTask(w, w.Run(a));
  if (!OnAnotherThread([p = p] { p.Set(42); })) GTEST_SKIP() << "no threads in this build";
  h.Step();
  EXPECT_EQ(j[1], "got 42");
}

TEST(Tasks, OwnerDestroyedNeverResumesAndFrameIsFreedAtEndOfFrame) {
  Harness h;
  std::vector<std::string> j;
  int freed = 0;
  GameObject& o = h.rt.CreateRoot("W");
  auto& w = o.Add<Worker>();
  w.j = &j;
  w.framesFreed = &freed;
  auto [p, a] = MakeAsync<int>();
  StartTask(w, w.Run(a));
  p.Set(1);  // the resume is already queued when the owner goes
  h.rt.Destroy(o);
  EXPECT_EQ(freed, 0);
  h.Step(3);
  EXPECT_EQ(j, (std::vector<std::string>{"start"}));
  EXPECT_EQ(freed, 1);
}

TEST(Tasks, ExceptionIsLoggedAndRuntimeGoneBeforeTheAnswerIsSafe) {
  std::vector<std::string> j;
  int freed = 0;
  Promise<int> late;
  {
    Harness h;
    auto& w = h.rt.CreateRoot("W").Add<Worker>();
    w.j = &j;
    w.framesFreed = &freed;
    StartTask(w, w.Fail());
    h.Step(2);
    EXPECT_TRUE(h.rt.Logger().Contains("lost connection"));
    EXPECT_EQ(j, (std::vector<std::string>{"frame", "frame"}));  // its owner goes on

    auto [p, a] = MakeAsync<int>();
    late = p;
    StartTask(w, w.Run(a));
  }
  EXPECT_EQ(freed, 1);  // the pending task was destroyed with the runtime
  auto set = [late] { late.Set(3); };
  if (!OnAnotherThread(set)) set();
  EXPECT_EQ(j.back(), "start");
}

TEST(Tasks, QueueDrainsOnlyWhatWasPostedBeforeAndClosesForGood) {
  TaskQueue q;
  int n = 0;
  q.Post([&] {
    ++n;
    q.Post([&] { ++n; });  // runs on the next drain
  });
  q.Post([] { throw std::runtime_error("x"); });
  std::string err;
  q.Drain([&](const std::string& e) { err = e; });
  EXPECT_EQ(n, 1);
  EXPECT_EQ(err, "x");
  EXPECT_EQ(q.Pending(), 1u);
  q.Close();
  q.Post([&] { ++n; });
  q.Drain();
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(q.Closed());
}
