/*
 * Counts a thread as waiting only when its first try fails.
 */
#include "addons/tool_lock.h"

namespace addons {

void ToolLock::lock() {
  if (mutex_.try_lock()) return;
  ++waiting_;
  mutex_.lock();
  --waiting_;
}

ToolLock& tool_lock() {
  static ToolLock lock;
  return lock;
}

}  // namespace addons
