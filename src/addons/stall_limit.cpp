#include "addons/stall_limit.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace addons {

std::chrono::milliseconds tool_stall_limit() {
  using std::chrono::milliseconds;
  constexpr milliseconds TEN_MINUTES{10 * 60 * 1000};
  const char* setting = std::getenv("SONAVELL_TOOL_STALL_SECONDS");
  if (setting == nullptr) return TEN_MINUTES;
  const std::string_view text(setting);
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // Beyond a few decades a limit means none; the bound keeps the milliseconds in range.
  if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0) || seconds > 1e9)
    return TEN_MINUTES;
  return milliseconds(static_cast<milliseconds::rep>(std::ceil(seconds * 1000)));
}

}  // namespace addons
