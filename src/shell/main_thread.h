// The one road from other threads to the main thread, the only one that touches GTK.
#pragma once

#include <functional>
#include <future>

namespace shell {

// Queues `work` to run on the main thread's event loop.
void post(std::function<void()> work);

// Marks the calling thread as the main thread; called once before the event loop runs.
void adopt_main_thread();
bool on_main_thread();

// Runs `work` on the main thread and waits for its result; runs it at once on the main thread.
template <typename Work>
auto run_on_main(Work work) -> decltype(work()) {
  if (on_main_thread()) return work();
  auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
  auto result = task->get_future();
  post([task] { (*task)(); });
  return result.get();
}

}  // namespace shell
