/*
 * Turns request headers into numbers, text and a result folder, falling back to a default for a
 * value that is absent or malformed instead of reporting it. The readers take their text from
 * host::header_arg, key_header builds on integer_header, and output_folder builds on text_header.
 * output_folder also touches the disk, and throws host::CommandError when its folder cannot be
 * made.
 */
#include "voice/voice_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "addons/safe_names.h"
#include "addons/tool_protocol.h"

namespace voice {
namespace {

namespace fs = std::filesystem;

// std::from_chars takes a minus but no plus, so a plus is cut off first; "+-5" is refused, or it
// would read as -5. The whole text must be consumed: "12a", " 12", an empty text and an int
// overflow all give nullopt.
std::optional<int> parse_integer(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Component by component, so "/a/bc" does not lie inside "/a/b"; the root itself does.
bool lies_inside(const fs::path& path, const fs::path& root) {
  auto at = path.begin();
  for (const auto& part : root) {
    if (at == path.end() || *at != part) return false;
    ++at;
  }
  return true;
}

// Both sides are made canonical, so a symbolic link or ".." cannot make an outside folder look
// like an inside one. Any file system error counts as not inside.
bool is_inside_stems_root(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return false;
  const fs::path root = fs::canonical(addons::stems_root(), error);
  if (error) return false;
  const fs::path canonical = fs::canonical(folder, error);
  return !error && lies_inside(canonical, root);
}

}  // namespace

int integer_header(const host::Request& request, std::string_view name, int fallback) {
  const auto text = host::header_arg(request, name);
  if (!text) return fallback;
  return parse_integer(*text).value_or(fallback);
}

double number_header(const host::Request& request, std::string_view name, double fallback) {
  const auto text = host::header_arg(request, name);
  if (!text) return fallback;
  const auto value = addons::parse_decimal(*text);
  return value && std::isfinite(*value) ? *value : fallback;
}

std::string text_header(const host::Request& request, std::string_view name,
                        std::string_view fallback) {
  return host::header_arg(request, name).value_or(std::string(fallback));
}

int key_header(const host::Request& request) {
  // In C++ the remainder keeps the sign of the dividend: -13 % 12 is -1, which the next line lifts
  // to 11.
  const int key = integer_header(request, "key", 0) % 12;
  return key < 0 ? key + 12 : key;
}

fs::path output_folder(const host::Request& request, std::string_view default_folder) {
  const std::string wished = text_header(request, "folder", "");
  const fs::path folder = !wished.empty() && is_inside_stems_root(wished)
                              ? fs::path(wished)
                              : addons::stems_root() / default_folder;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw host::CommandError(error.message());
  return folder;
}

}  // namespace voice
