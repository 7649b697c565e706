// The AI-tool busy lock: every tool run holds it for its whole length, so at most one AI tool
// process runs at a time; it guards no data.
#pragma once

#include <atomic>
#include <mutex>

namespace addons {

// A mutex that also counts the threads waiting for it, so that a run held back by another can be
// told from one that has not asked yet.
class ToolLock {
 public:
  void lock();
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }
  int waiting() const { return waiting_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<int> waiting_{0};
};

ToolLock& tool_lock();

}  // namespace addons
