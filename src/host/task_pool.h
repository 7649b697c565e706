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

  std::size_t worker_count() const { return workers_.size(); }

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

// The pool for the commands that wait on long work (the voice tools), so that they never starve
// the runtime.
TaskPool& blocking_pool();

}  // namespace host
