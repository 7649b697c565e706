#include "addons/tool_lock.h"

namespace addons {

std::mutex& tool_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace addons
