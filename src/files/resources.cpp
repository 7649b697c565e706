#include "files/resources.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "files/descriptor.h"
#include "files/disk.h"
#include "main/platform.h"
#include "main/utf8.h"

namespace files {
namespace {

constexpr std::array<std::string_view, 3> SHIPPED_NAMES = {"lame.min.js", "LICENSE.txt",
                                                           "THIRD-PARTY-NOTICES.txt"};

[[noreturn]] void fail(const std::string& name, const std::string& reason) {
  throw host::CommandError(name + ": " + reason);
}

std::string whole_text(const std::filesystem::path& path, const std::string& name) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) fail(name, error_text(errno));
  std::string text;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(name, error_text(errno));
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  if (!host::is_valid_utf8(text)) fail(name, "stream did not contain valid UTF-8");
  return text;
}

}  // namespace

host::Json resource_text(const std::string& name) {
  bool shipped = false;
  for (const std::string_view allowed : SHIPPED_NAMES) shipped = shipped || name == allowed;
  if (!shipped) throw host::CommandError("not a shipped file");
  return whole_text(host::platform().resource_folder() / name, name);
}

}  // namespace files
