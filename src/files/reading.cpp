#include "files/reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/disk.h"
#include "main/utf8.h"

namespace files {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw host::CommandError("Could not read " + path + ": " + reason);
}

// The whole file; the size from fstat is only a first guess, since files that report none
// (or grow while read) are read to their end.
host::Bytes whole_file(const std::string& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) fail(path, error_text(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) fail(path, error_text(errno));
  if (S_ISDIR(info.st_mode)) fail(path, error_text(EISDIR));

  host::Bytes bytes(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2 + 65536);
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(path, error_text(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

host::Bytes read_file(const std::string& path) { return whole_file(path); }

host::Json read_text(const std::string& path) {
  host::Bytes bytes = whole_file(path);
  std::string text(bytes.begin(), bytes.end());
  if (!host::is_valid_utf8(text)) fail(path, "stream did not contain valid UTF-8");
  return text;
}

}  // namespace files
