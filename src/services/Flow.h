#pragma once
// A request flow written once for clients that wait in two ways: Flow<T> is a lazily started
// coroutine giving a T, awaited by another Flow or started at the top by a client's queue, and
// Answered<T> awaits a callback-style operation. An operation that answers at once (a blocking
// request on a worker thread) lets the flow go on without suspending, so there the whole flow
// runs to its end inside Start; one that answers later (the browser's fetch) suspends it until
// its callback resumes it.
//
// No symmetric transfer: the WebAssembly target has no tail calls. A child that finishes inside
// the parent's await lets the parent go on at once; one that finishes later resumes it from its
// final suspend. An exception leaves a flow through its parent's co_await (Rethrow at the top).
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/compat.h"

namespace services {

namespace flow_detail {
// Resumes `h` and reports so. A resume that ends a coroutine's suspend is turned into a tail
// call, which the WebAssembly target cannot make; this one is followed by a use of its result.
__attribute__((noinline)) inline bool ResumeFrom(eng::CoroutineHandle<> h) {
  h.resume();
  return true;
}
}  // namespace flow_detail

template <class T>
class Flow {
 public:
  struct promise_type {
    std::optional<T> value;
    std::exception_ptr error;
    eng::CoroutineHandle<> cont;
    bool inline_ = false;  // running inside the parent's await_suspend
    Flow get_return_object() {
      return Flow(eng::CoroutineHandle<promise_type>::from_promise(*this));
    }
    eng::SuspendAlways initial_suspend() noexcept { return {}; }
    struct Final {
      bool await_ready() noexcept { return false; }
      void await_suspend(eng::CoroutineHandle<promise_type> h) noexcept {
        promise_type& p = h.promise();
        if (p.cont && !p.inline_) {
          // The parent may destroy this frame before the call returns: nothing here after it
          // touches the frame (the flag is on the stack).
          volatile bool resumed = flow_detail::ResumeFrom(p.cont);
          (void)resumed;
        }
      }
      void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    void return_value(T v) { value = std::move(v); }
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = eng::CoroutineHandle<promise_type>;

  Flow(Flow&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Flow& operator=(Flow&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Flow(const Flow&) = delete;
  Flow& operator=(const Flow&) = delete;
  ~Flow() {
    if (h_) h_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  bool await_suspend(eng::CoroutineHandle<> c) {
    h_.promise().cont = c;
    h_.promise().inline_ = true;
    h_.resume();
    h_.promise().inline_ = false;
    return !h_.done();  // finished already: the parent goes on without suspending
  }
  T await_resume() {
    if (h_.promise().error) std::rethrow_exception(h_.promise().error);
    return std::move(*h_.promise().value);
  }

  // At the top: runs the flow up to its first wait (to its end when nothing waits).
  void Start() { h_.resume(); }
  bool Done() const { return h_.done(); }
  // At the top, once done: the exception that ended the flow, if one did.
  void Rethrow() const {
    if (h_.done() && h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  explicit Flow(Handle h) : h_(h) {}
  Handle h_;
};

// co_await Answered<T>{start}: calls start(done) and gives what done(T) is called with, at once
// or later. A done called after the awaiting flow is gone finds nobody.
template <class T>
class Answered {
 public:
  using Done = std::function<void(T)>;
  explicit Answered(std::function<void(Done)> start) : start_(std::move(start)) {}

  bool await_ready() const noexcept { return false; }
  bool await_suspend(eng::CoroutineHandle<> h) {
    std::weak_ptr<Slot> weak = slot_;
    start_([weak](T v) {
      std::shared_ptr<Slot> s = weak.lock();
      if (!s) return;
      s->value = std::move(v);
      if (s->waiting) {
        s->waiting = false;
        std::exchange(s->h, {}).resume();
      }
    });
    if (slot_->value) return false;  // answered inside start: no wait
    slot_->h = h;
    slot_->waiting = true;
    return true;
  }
  T await_resume() { return std::move(*slot_->value); }

 private:
  struct Slot {
    eng::CoroutineHandle<> h;
    std::optional<T> value;
    bool waiting = false;
  };
  std::function<void(Done)> start_;
  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}  // namespace services
