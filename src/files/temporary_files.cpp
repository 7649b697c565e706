#include "files/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "host/bridge.h"

namespace files {
namespace {

std::mutex temporaries_lock;
std::set<std::filesystem::path>& temporaries() {
  static std::set<std::filesystem::path> paths;
  return paths;
}

constexpr std::string_view PREFIX = "corvessa-";
constexpr size_t RANDOM_DIGITS = 16;
constexpr auto STALE_AFTER = std::chrono::hours(24);
constexpr int ATTEMPTS = 100;

struct CloseListing {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
using Listing = std::unique_ptr<DIR, CloseListing>;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool is_kind_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A name of exactly the form this host gives its temporaries ending in `suffix`: the prefix, a
// kind (lower-case letters and digits, then "-") or none, 16 random hexadecimal digits, the
// suffix.
bool has_temporary_form(std::string_view name, std::string_view suffix) {
  if (!name.starts_with(PREFIX) || !name.ends_with(suffix)) return false;
  name.remove_prefix(PREFIX.size());
  name.remove_suffix(suffix.size());
  if (name.size() < RANDOM_DIGITS) return false;
  for (const char c : name.substr(name.size() - RANDOM_DIGITS))
    if (!is_hex_digit(c)) return false;
  std::string_view kind = name.substr(0, name.size() - RANDOM_DIGITS);
  if (kind.empty()) return true;
  if (kind.size() < 2 || !kind.ends_with('-')) return false;
  kind.remove_suffix(1);
  for (const char c : kind)
    if (!is_kind_letter(c)) return false;
  return true;
}

// Whether a process this user may look into has the file open: another host still writing it,
// or any other program reading it.
bool open_anywhere(const struct stat& file) {
  const Listing processes(::opendir("/proc"));
  if (!processes) return true;  // cannot tell: kept
  while (const dirent* process = ::readdir(processes.get())) {
    if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
    const std::string fds = std::string("/proc/") + process->d_name + "/fd";
    const Listing open_files(::opendir(fds.c_str()));
    if (!open_files) continue;  // gone, or another user's
    while (const dirent* fd = ::readdir(open_files.get())) {
      struct stat target {};
      if (fd->d_name[0] != '.' &&
          ::fstatat(::dirfd(open_files.get()), fd->d_name, &target, 0) == 0 &&
          target.st_dev == file.st_dev && target.st_ino == file.st_ino)
        return true;
    }
  }
  return false;
}

// A host that was killed while writing leaves its temporary behind. The next write into the
// same folder removes such files: of exactly the temporaries' form, regular files of this
// user's, untouched for a day, open in no process, and not one this process still owns.
void remove_stale_temporaries(const std::filesystem::path& folder, std::string_view suffix) {
  const Listing listing(::opendir(folder.c_str()));
  if (!listing) return;
  const auto oldest_kept =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - STALE_AFTER);
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!has_temporary_form(entry->d_name, suffix)) continue;
    struct stat info {};
    if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_mtime > oldest_kept ||
        open_anywhere(info))
      continue;
    const std::filesystem::path path = folder / entry->d_name;
    std::lock_guard lock(temporaries_lock);
    if (!temporaries().contains(path)) ::unlinkat(::dirfd(listing.get()), entry->d_name, 0);
  }
}

}  // namespace

Temporary create_temporary(const std::filesystem::path& folder, std::string_view kind,
                           std::string_view suffix) {
  const std::filesystem::path where = folder.empty() ? "." : folder;
  remove_stale_temporaries(where, suffix);
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    const std::filesystem::path path =
        where / (std::string(PREFIX) + std::string(kind) +
                 host::random_key().substr(0, RANDOM_DIGITS) + std::string(suffix));
    // Made and recorded under one lock, so the exit path never misses a file just made.
    std::lock_guard lock(temporaries_lock);
    Descriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid() && errno == EEXIST) continue;
    if (!file.valid()) throw std::system_error(errno, std::generic_category());
    temporaries().insert(path);
    return {std::move(file), path};
  }
  throw std::system_error(EEXIST, std::generic_category());
}

void forget_temporary(const std::filesystem::path& path) {
  std::lock_guard lock(temporaries_lock);
  temporaries().erase(path);
}

void remove_temporary(const std::filesystem::path& path) {
  std::lock_guard lock(temporaries_lock);
  ::unlink(path.c_str());
  temporaries().erase(path);
}

void remove_temporaries_for_exit() {
  temporaries_lock.lock();  // never unlocked: the process ends next
  for (const auto& path : temporaries()) ::unlink(path.c_str());
  temporaries().clear();
}

}  // namespace files
