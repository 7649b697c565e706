#include "files/atomic_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

#include "files/regular_file.h"
#include "files/temporary_files.h"

namespace files {
namespace {

[[noreturn]] void fail_with_errno() { throw std::system_error(errno, std::generic_category()); }

// The file a chain of symbolic links ends at (which need not exist yet).
std::filesystem::path resolve_links(std::filesystem::path path) {
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (hops == 40) throw std::system_error(ELOOP, std::generic_category());
    std::string link(static_cast<std::size_t>(info.st_size) + 256, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) fail_with_errno();
    link.resize(static_cast<std::size_t>(length));
    const std::filesystem::path next(link);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// Read from /proc rather than by setting umask, which would race with other threads creating
// files meanwhile.
mode_t creation_mask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

}  // namespace

// The temporary file: removed on destruction unless it was renamed away.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& folder) {
    Temporary made = create_temporary(folder, "", ".tmp");
    file_ = std::move(made.file);
    path_ = std::move(made.path);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    file_.reset();
    if (!renamed_) remove_temporary(path_);
  }

  int fd() const { return file_.get(); }

  void close() {
    if (::close(file_.release()) != 0) fail_with_errno();
  }

  void rename_to(const std::filesystem::path& target, Existing existing) {
    if (existing == Existing::keep) {
      place_without_replacing(target);
    } else if (::rename(path_.c_str(), target.c_str()) != 0) {
      fail_with_errno();
    }
    renamed_ = true;
    forget_temporary(path_);
  }

 private:
  // NFS and many FUSE mounts know no RENAME_NOREPLACE (EINVAL); a hard link, which never
  // replaces either, then takes its place.
  void place_without_replacing(const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return;
    if (errno != EINVAL && errno != ENOSYS) fail_with_errno();
    if (::link(path_.c_str(), target.c_str()) != 0) fail_with_errno();
    ::unlink(path_.c_str());
  }

  Descriptor file_;
  std::filesystem::path path_;
  bool renamed_ = false;
};

void write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail_with_errno();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
}

AtomicFile::AtomicFile(const std::filesystem::path& target, mode_t new_mode, Existing existing)
    : target_(resolve_links(target)), existing_(existing) {
  struct stat current {};
  const bool exists = ::stat(target_.c_str(), &current) == 0;
  if (exists && existing == Existing::keep)
    throw std::system_error(EEXIST, std::generic_category());
  if (exists && S_ISDIR(current.st_mode)) throw std::system_error(EISDIR, std::generic_category());
  // A device, a pipe or a socket is not the user's file to replace: the rename would put a plain
  // file where it was.
  if (exists && !S_ISREG(current.st_mode)) throw std::system_error(not_a_regular_file());
  const mode_t mode = exists ? current.st_mode & 07777 : new_mode & 07777;
  temporary_ = std::make_unique<TemporaryFile>(target_.parent_path());
  if (::fchmod(temporary_->fd(), mode) != 0) fail_with_errno();
}

AtomicFile::~AtomicFile() = default;

int AtomicFile::fd() const { return temporary_->fd(); }

void AtomicFile::commit() {
  if (::fsync(temporary_->fd()) != 0) fail_with_errno();
  temporary_->close();
  temporary_->rename_to(target_, existing_);
}

mode_t shared_file_mode() { return 0666 & ~creation_mask(); }

void write_atomically(const std::filesystem::path& target, const ContentWriter& write_contents,
                      mode_t new_mode, Existing existing) {
  AtomicFile file(target, new_mode, existing);
  write_contents(file.fd());
  file.commit();
}

void write_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  write_atomically(
      target, [bytes](int fd) { write_all(fd, bytes); }, shared_file_mode());
}

}  // namespace files
