#pragma once
// The value of an Async in a test: Answer when the test made sure it is answered (stepped the
// frames it needs), Await when it comes from another thread (waits up to 10 s, a failure after).
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/task.h"

template <class T>
T Answer(const eng::Async<T>& a) {
  auto s = a.State();
  std::lock_guard lock(s->m);
  return *s->value;
}

template <class T>
T Await(const eng::Async<T>& a) {
  for (int i = 0; i < 2000 && !a.Ready(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(a.Ready());
  auto s = a.State();
  std::lock_guard lock(s->m);
  return std::move(*s->value);
}
