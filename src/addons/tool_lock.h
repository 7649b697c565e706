// The AI-tool busy lock: every tool run holds it for its whole length, so at most one AI tool
// process runs at a time; it guards no data.
#pragma once

#include <mutex>

namespace addons {

std::mutex& tool_lock();

}  // namespace addons
