/*
 * Hands every caller the same mutex, created on first use.
 */
#include "stems/tool_lock.h"

namespace stems {

std::mutex& tool_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace stems
