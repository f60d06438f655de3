/*
 * Starts coroutine tasks for a component and resumes them through the runtime's queue. StartTask
 * runs a task up to its first suspension; awaiting the next frame posts a ResumeTask call.
 */
#include <exception>

#include "engine/RuntimeImpl.h"

namespace eng {

void Task::promise_type::unhandled_exception() {
  if (!rt) return;
  try {
    throw;
  } catch (const std::exception& e) {
    rt->Logger().Error(std::string("Exception in a task: ") + e.what());
  } catch (...) {
    rt->Logger().Error("Unknown exception in a task");
  }
}

void StartTask(Component& owner, Task t) {
  Task::Handle h = t.Release();
  if (!h) return;
  if (!owner.Alive()) {  // a dead or unattached owner: the task never starts
    h.destroy();
    return;
  }
  Runtime& rt = owner.Rt();
  Runtime::Impl& in = rt.In();
  h.promise().queue = in.queue;
  h.promise().rt = &rt;
  std::shared_ptr<TaskLife> life = h.promise().life;
  // Recorded before the first resume, which may run the task to its end.
  in.tasks.push_back({h, life, owner.Object().Id()});
  ResumeTask(h, life);
}

void ResumeTask(Task::Handle h, const std::shared_ptr<TaskLife>& life) {
  // Checked before h is touched, since a queued resume can outlive the coroutine; the shared life
  // stays valid either way.
  if (!life->alive || life->finished || life->running) return;
  life->running = true;
  h.resume();
  life->running = false;
}

void NextFrameAwaiter::await_suspend(Task::Handle h) {
  std::shared_ptr<TaskLife> life = h.promise().life;
  if (auto& q = h.promise().queue) q->Post([h, life] { ResumeTask(h, life); });
}

}  // namespace eng
