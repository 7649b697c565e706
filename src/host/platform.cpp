/*
 * Keeps a pointer to the platform in use, which the caller owns and must keep alive; set_platform
 * has to come before platform.
 */
#include "host/platform.h"

#include <cassert>

namespace host {
namespace {
Platform* current = nullptr;
}

Platform& platform() {
  assert(current != nullptr);
  return *current;
}

void set_platform(Platform& implementation) { current = &implementation; }

}  // namespace host
