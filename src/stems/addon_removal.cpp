#include "stems/addon_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "files/disk.h"
#include "main/command.h"
#include "stems/addon_home.h"
#include "stems/addon_status.h"
#include "stems/tool_lock.h"
#include "voice/voice_status.h"

namespace stems {
namespace {

// In the order removal visits them, all directly in the add-on home.
constexpr const char* ADDON_ITEMS[] = {
    "venv", "voice-venv", "python", "uv", "models", "stems-index.json", "voice-install.log",
};

// A folder opened by its name in an open parent (never through a link), read entry by entry.
// Walking by descriptor keeps each step one lookup, however deep the tree.
class Folder {
 public:
  Folder(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
    } else if ((entries_ = ::fdopendir(fd)) == nullptr) {
      error_ = errno;
      ::close(fd);
    }
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    if (entries_ != nullptr) ::closedir(entries_);
  }

  int error() const { return error_; }  // 0 when open
  int fd() const { return ::dirfd(entries_); }

  // The next entry other than "." and "..", or null at the end.
  const dirent* next() {
    while (const dirent* entry = ::readdir(entries_)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") return entry;
    }
    return nullptr;
  }

 private:
  DIR* entries_ = nullptr;
  int error_ = 0;
};

std::uintmax_t size_at(int parent, const char* name) {
  struct stat info {};
  if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (!S_ISDIR(info.st_mode)) return static_cast<std::uintmax_t>(info.st_size);
  Folder folder(parent, name);
  if (folder.error() != 0) return 0;
  std::uintmax_t total = 0;
  while (const dirent* entry = folder.next()) total += size_at(folder.fd(), entry->d_name);
  return total;
}

bool is_folder(int parent, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat info {};
  return ::fstatat(parent, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Deletes all it can below the folder and the folder itself; the first error number, or 0.
int remove_folder(int parent, const char* name) {
  int failure = 0;
  {
    Folder folder(parent, name);
    if (folder.error() != 0) return folder.error();
    while (const dirent* entry = folder.next()) {
      int error = 0;
      if (is_folder(folder.fd(), *entry)) {
        error = remove_folder(folder.fd(), entry->d_name);
      } else if (::unlinkat(folder.fd(), entry->d_name, 0) != 0) {
        error = errno;
      }
      if (failure == 0) failure = error;
    }
  }
  if (failure == 0 && ::unlinkat(parent, name, AT_REMOVEDIR) != 0) failure = errno;
  return failure;
}

// A link, even to a folder, is removed itself.
int remove_item(const char* path, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return remove_folder(AT_FDCWD, path);
  return ::unlink(path) == 0 ? 0 : errno;
}

std::string joined(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& note : notes) text += (text.empty() ? "" : ", ") + note;
  return text;
}

}  // namespace

std::uintmax_t folder_size(const std::filesystem::path& path) {
  return size_at(AT_FDCWD, path.c_str());
}

std::uintmax_t addons_remove() {
  const std::unique_lock busy(tool_lock(), std::try_to_lock);
  if (!busy.owns_lock())
    throw host::CommandError("An AI tool is still working. Try again when it has finished.");

  std::uintmax_t freed = 0;
  std::vector<std::string> notes;
  for (const char* name : ADDON_ITEMS) {
    const std::string item = (addon_home() / name).string();
    struct stat info {};
    if (::lstat(item.c_str(), &info) != 0) continue;
    const std::uintmax_t size = folder_size(item);
    if (const int error = remove_item(item.c_str(), info); error != 0) {
      notes.push_back(std::string(name) + " (" + files::error_text(error) + ")");
    } else {
      freed += size;
    }
  }
  clear_stems_status_cache();
  voice::clear_voice_status_cache();

  if (!notes.empty())
    throw host::CommandError(
        "Some add-on files couldn't be removed — close any add-on installer window and try "
        "again. (" +
        joined(notes) + ")");
  return freed;
}

}  // namespace stems
