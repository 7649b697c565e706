/*
 * Runs queued tasks on a fixed set of threads that share one queue under one mutex. Destroying a
 * pool waits until the queue is empty and all workers have ended.
 */
#include "host/task_pool.h"

#include <algorithm>

namespace host {

TaskPool::TaskPool(std::size_t worker_count) {
  for (std::size_t i = 0; i < worker_count; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void TaskPool::spawn(std::packaged_task<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Reached with an empty queue only when stopping, so tasks already queued still run first.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run with the lock released, so other workers can take tasks meanwhile.
    task();
  }
}

namespace {
// hardware_concurrency may return 0 when the count is unknown; the minimum of 4 covers that.
std::size_t runtime_size() { return std::max(4u, std::thread::hardware_concurrency()); }
}  // namespace

TaskPool& async_runtime() {
  static TaskPool pool(runtime_size());
  return pool;
}

TaskPool& blocking_pool() {
  static TaskPool pool(4);
  return pool;
}

}  // namespace host
