#pragma once
// Asynchronous tasks: C++20 coroutines that resume on the main thread between frames.
//
//   Error, Result<T>, Status   failures as values (a code and a message), never exceptions
//   Promise<T> / Async<T>      a one-shot result: a service keeps the Promise and sets it from
//                              any thread; the game co_awaits the Async inside a Task
//   Task                       the coroutine type; started with StartTask(owner, task)
//   TaskQueue                  the runtime's queue of continuations (the only thing that
//                              crosses threads), drained at the start of every frame
//
// Rules: every co_await suspends and resumes in step 1 of a later frame, never inside the
// call that completed the result. A task belongs to the component that started it: once that
// component's object is destroyed, the task is dropped and never resumes.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/compat.h"

namespace eng {

class Runtime;
class Component;

// ---------------------------------------------------------------- results
struct Error {
  int code = 0;
  std::string message;
};

struct Done {};

template <class T>
class Result {
 public:
  Result(T v) : value_(std::move(v)) {}      // NOLINT(google-explicit-constructor)
  Result(Error e) : error_(std::move(e)) {}  // NOLINT(google-explicit-constructor)
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const Error& error() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};
using Status = Result<Done>;

// ---------------------------------------------------------------- the queue
class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
 public:
  void Post(std::function<void()> fn);  // any thread; dropped once the queue is closed
  // Main thread: runs what was posted before the call. An exception from one item is reported
  // to onError (its message) and the others still run.
  void Drain(const std::function<void(const std::string&)>& onError = {});
  void Close();  // the runtime is going away
  bool Closed() const;
  size_t Pending() const;

 private:
  mutable std::mutex m_;
  std::vector<std::function<void()>> items_;
  bool closed_ = false;
};

// ---------------------------------------------------------------- one-shot results
template <class T>
struct AsyncState {
  std::mutex m;
  std::optional<T> value;
  std::function<void()> ready;  // set by the awaiting task
};

template <class T>
class Promise {
 public:
  Promise() = default;
  explicit Promise(std::shared_ptr<AsyncState<T>> s) : s_(std::move(s)) {}
  // Completes the result (first call wins). Any thread.
  void Set(T v) const {
    if (!s_) return;
    std::function<void()> ready;
    {
      std::lock_guard lock(s_->m);
      if (s_->value) return;
      s_->value = std::move(v);
      ready = std::move(s_->ready);
    }
    if (ready) ready();
  }
  bool Valid() const { return s_ != nullptr; }
  bool Done() const {
    if (!s_) return true;
    std::lock_guard lock(s_->m);
    return s_->value.has_value();
  }

 private:
  std::shared_ptr<AsyncState<T>> s_;
};

template <class T>
class Async {
 public:
  Async() = default;
  explicit Async(std::shared_ptr<AsyncState<T>> s) : s_(std::move(s)) {}
  bool Ready() const {
    std::lock_guard lock(s_->m);
    return s_->value.has_value();
  }
  std::shared_ptr<AsyncState<T>> State() const { return s_; }

 private:
  std::shared_ptr<AsyncState<T>> s_;
};

template <class T>
std::pair<Promise<T>, Async<T>> MakeAsync() {
  auto s = std::make_shared<AsyncState<T>>();
  return {Promise<T>(s), Async<T>(s)};
}

// An already completed result (still resumes between frames when awaited).
template <class T>
Async<T> ReadyAsync(T v) {
  auto [p, a] = MakeAsync<T>();
  p.Set(std::move(v));
  return a;
}

// ---------------------------------------------------------------- tasks
// Shared between a running task and the continuations it has queued.
struct TaskLife {
  bool alive = true;     // false once the owner is destroyed: queued resumes are skipped
  bool running = false;  // the coroutine is executing right now
  bool finished = false;
};

class Task {
 public:
  struct promise_type {
    std::shared_ptr<TaskLife> life = std::make_shared<TaskLife>();
    std::shared_ptr<TaskQueue> queue;
    Runtime* rt = nullptr;

    Task get_return_object() { return Task(CoroutineHandle<promise_type>::from_promise(*this)); }
    SuspendAlways initial_suspend() noexcept { return {}; }
    SuspendAlways final_suspend() noexcept {
      life->finished = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception();  // logged; the task ends
  };
  using Handle = CoroutineHandle<promise_type>;

  Task() = default;
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Task() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  explicit Task(Handle h) : h_(h) {}
  Handle h_;
};

// Runs the task at once up to its first co_await; it then belongs to `owner`.
void StartTask(Component& owner, Task t);

// Resumes `h` (a task's coroutine) unless its owner is gone.
void ResumeTask(Task::Handle h, const std::shared_ptr<TaskLife>& life);

// co_await on an Async<T> inside a Task gives the T.
template <class T>
struct AsyncAwaiter {
  std::shared_ptr<AsyncState<T>> s;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) {
    std::shared_ptr<TaskLife> life = h.promise().life;
    std::weak_ptr<TaskQueue> queue = h.promise().queue;
    auto post = [queue, h, life]() {
      if (auto q = queue.lock()) q->Post([h, life] { ResumeTask(h, life); });
    };
    bool now = false;
    {
      std::lock_guard lock(s->m);
      if (s->value)
        now = true;
      else
        s->ready = post;
    }
    if (now) post();
  }
  T await_resume() {
    std::lock_guard lock(s->m);
    return std::move(*s->value);
  }
};

template <class T>
AsyncAwaiter<T> operator co_await(const Async<T>& a) {
  return AsyncAwaiter<T>{a.State()};
}

// co_await NextFrame(rt): resume in step 1 of the next frame.
struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h);
  void await_resume() const noexcept {}
};
inline NextFrameAwaiter NextFrame() {
  return {};
}

}  // namespace eng
