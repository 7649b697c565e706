/*
 * Stateless helpers for checking paths, wording errors, reading times and splitting file names.
 * The views that extension_of and stem_of return point into the name given, so that name must
 * outlive them.
 */
#include "files/disk.h"

#include <system_error>

#include "host/command.h"

namespace files {

void refuse_nul(std::string_view path, const std::string& failure_prefix) {
  if (!holds_nul(path)) return;
  // A message is a C string too: the NUL itself would cut it short.
  std::string shown;
  for (const char c : path) shown += c == '\0' ? std::string("\u2400") : std::string(1, c);
  throw host::CommandError(failure_prefix + shown + ": the path holds a NUL character");
}

std::string error_text(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}

std::int64_t modified_ms(const struct stat& info) {
  if (info.st_mtim.tv_sec < 0) return 0;
  // 12 s and 345678901 ns give 12345 ms; the rest of the division is cut off.
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

std::string_view extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  // A leading dot starts no extension: ".hidden" gives nothing, while "a.tar.gz" gives "gz".
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string_view stem_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace files
