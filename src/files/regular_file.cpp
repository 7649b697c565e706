#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace files {
namespace {

class FileErrors final : public std::error_category {
 public:
  const char* name() const noexcept override { return "files"; }
  std::string message(int) const override { return "not a regular file"; }
};

[[noreturn]] void fail(int error_number) {
  throw std::system_error(error_number, std::generic_category());
}

// A folder keeps the system's own text; every other kind gets ours.
void require_regular(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) fail(EISDIR);
  if (!S_ISREG(info.st_mode)) throw std::system_error(not_a_regular_file());
}

// Reads `count` bytes from `offset` into `into`, fewer where the file ends: the bytes read.
std::size_t read_at(int file, std::uint8_t* into, std::size_t count, std::uint64_t offset) {
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got =
        ::pread(file, into + filled, count - filled, static_cast<off_t>(offset + filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

}  // namespace

std::error_code not_a_regular_file() {
  static const FileErrors category;
  return {1, category};
}

RegularFile open_regular_file(const std::string& path) {
  // Checked before opening too, since opening a device can itself do something (a tape
  // rewinds, a terminal becomes the controlling one).
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) fail(errno);
  require_regular(info);
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) fail(errno);
  // The path may have been swapped between the two looks; what was opened is what counts.
  if (::fstat(file.get(), &info) != 0) fail(errno);
  require_regular(info);
  return {std::move(file), info};
}

host::Bytes read_regular_file(const std::string& path) {
  const auto [file, info] = open_regular_file(path);
  // The size is only a first guess: files that report none (/proc) or grow are read to the end.
  host::Bytes bytes(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 1);
  std::size_t filled = 0;
  for (;;) {
    const std::size_t room = bytes.size() - filled;
    const std::size_t got = read_at(file.get(), bytes.data() + filled, room, filled);
    filled += got;
    if (got < room) break;
    bytes.resize(bytes.size() * 2 + 65536);
  }
  bytes.resize(filled);
  return bytes;
}

host::Bytes read_regular_file_part(const std::string& path, std::uint64_t offset,
                                   std::size_t length) {
  const auto [file, info] = open_regular_file(path);
  host::Bytes bytes(length);
  bytes.resize(read_at(file.get(), bytes.data(), length, offset));
  return bytes;
}

}  // namespace files
