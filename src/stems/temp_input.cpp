/*
 * Puts audio bytes into a uniquely named temporary file and ties the file's life to one object,
 * whose destructor deletes it. Moving the object hands that duty on.
 */
#include "stems/temp_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace stems {

TempInput TempInput::write(std::string_view kind, const host::Bytes& bytes) {
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  if (error) throw std::system_error(error);
  std::string name = (folder / ("corvessa-" + std::string(kind) + "XXXXXX.wav")).string();
  // The 4 is the length of ".wav", which follows the six characters to be replaced.
  const int fd = mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  // Owns the file from here on, so the throws below delete it too.
  TempInput input{std::filesystem::path(name)};
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      const int write_error = errno;
      ::close(fd);
      throw std::system_error(write_error, std::generic_category());
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category());
  return input;
}

TempInput::TempInput(TempInput&& other) noexcept : path_(std::move(other.path_)) {
  // An empty path marks an object with nothing left to delete.
  other.path_.clear();
}

TempInput::~TempInput() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace stems
