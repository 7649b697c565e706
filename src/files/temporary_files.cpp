#include "files/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <system_error>

namespace files {
namespace {

std::mutex temporaries_lock;
std::set<std::filesystem::path>& temporaries() {
  static std::set<std::filesystem::path> paths;
  return paths;
}

}  // namespace

Descriptor create_temporary(std::string& pattern, int suffix_length) {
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
