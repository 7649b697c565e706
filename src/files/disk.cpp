#include "files/disk.h"

#include <unistd.h>

#include <system_error>

namespace files {

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

std::string error_text(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}

std::int64_t modified_ms(const struct stat& info) {
  if (info.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

std::string_view extension_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string_view stem_of(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace files
