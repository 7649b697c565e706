// How long a tool may show no sign of life before the host gives it up.
#pragma once

#include <chrono>

namespace addons {

// The SONAVELL_TOOL_STALL_SECONDS setting when it holds a positive number of seconds, else ten
// minutes: long enough for any step of a real tool, short enough that a stuck one frees the AI
// tools the same session.
std::chrono::milliseconds tool_stall_limit();

}  // namespace addons
