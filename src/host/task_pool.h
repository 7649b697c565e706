// Fixed sets of worker threads running queued tasks: the asynchronous runtime that serves the
// asynchronous commands, and the pool for long blocking work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

class TaskPool {
 public:
  explicit TaskPool(std::size_t worker_count);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues a task; its handle is not kept. The task must not throw.
  void spawn(std::packaged_task<void()> task);

  // Runs `work` on a worker and waits for its result (or its exception).
  template <typename Work>
  auto run_and_wait(Work work) -> decltype(work()) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    spawn(std::packaged_task<void()>([&task] { task(); }));
    return result.get();
  }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The runtime the asynchronous commands run on.
TaskPool& async_runtime();

// The pool for long blocking work (the voice tools), so that it never starves the runtime.
TaskPool& blocking_pool();

}  // namespace host
