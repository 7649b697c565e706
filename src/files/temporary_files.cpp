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
#include <string_view>
#include <system_error>

namespace files {
namespace {

std::mutex temporaries_lock;
std::set<std::filesystem::path>& temporaries() {
  static std::set<std::filesystem::path> paths;
  return paths;
}

constexpr std::string_view PREFIX = "corvessa-";
constexpr std::string_view RANDOM_PART = "XXXXXX";
constexpr auto STALE_AFTER = std::chrono::hours(24);

bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A name of the form the host gives its temporaries, ending in `suffix`: the prefix, a kind
// (lower-case letters and digits, then "-") or none, six random letters or digits, the suffix.
bool has_temporary_form(std::string_view name, std::string_view suffix) {
  if (!name.starts_with(PREFIX) || !name.ends_with(suffix)) return false;
  name.remove_prefix(PREFIX.size());
  name.remove_suffix(suffix.size());
  if (name.size() < RANDOM_PART.size()) return false;
  const std::string_view random = name.substr(name.size() - RANDOM_PART.size());
  for (const char c : random)
    if (!is_letter_or_digit(c)) return false;
  std::string_view kind = name.substr(0, name.size() - RANDOM_PART.size());
  if (kind.empty()) return true;
  if (kind.size() < 2 || !kind.ends_with('-')) return false;
  kind.remove_suffix(1);
  for (const char c : kind)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A host that was killed while writing leaves its temporary behind. The next write into the
// same folder removes such files: of the temporaries' form with the same suffix, regular files
// of this user's, untouched for a day, and not one this process still owns.
void remove_stale_temporaries(const std::filesystem::path& folder, std::string_view suffix) {
  struct CloseListing {
    void operator()(DIR* listing) const { ::closedir(listing); }
  };
  const std::unique_ptr<DIR, CloseListing> listing(::opendir(folder.c_str()));
  if (!listing) return;
  const auto oldest_kept =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - STALE_AFTER);
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!has_temporary_form(entry->d_name, suffix)) continue;
    struct stat info {};
    if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_mtime > oldest_kept)
      continue;
    const std::filesystem::path path = folder / entry->d_name;
    std::lock_guard lock(temporaries_lock);
    if (!temporaries().contains(path)) ::unlinkat(::dirfd(listing.get()), entry->d_name, 0);
  }
}

}  // namespace

Descriptor create_temporary(std::string& pattern, int suffix_length) {
  const std::filesystem::path path(pattern);
  const std::string name = path.filename().string();
  remove_stale_temporaries(path.parent_path().empty() ? "." : path.parent_path(),
                           std::string_view(name).substr(name.size() - suffix_length));
  // Made and recorded under one lock, so the exit path never misses a file just made.
  std::lock_guard lock(temporaries_lock);
  Descriptor file(::mkostemps(pattern.data(), suffix_length, O_CLOEXEC));
  if (!file.valid()) throw std::system_error(errno, std::generic_category());
  temporaries().insert(pattern);
  return file;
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
