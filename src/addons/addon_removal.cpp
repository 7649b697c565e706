#include "addons/addon_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "addons/addon_home.h"
#include "addons/addon_status.h"
#include "addons/tool_lock.h"
#include "files/disk.h"
#include "host/command.h"

namespace addons {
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

// One walk over an entry of an open folder, links never followed: adds the size of every file
// below it to `bytes` (a folder that cannot be listed adds nothing) and, with `remove`, deletes
// each file once measured and each folder once emptied. `type` is the entry's listed type
// (DT_UNKNOWN when not known): a listed folder is opened without examining it first. Answers
// the first error number, or 0.
int walk(int parent, const char* name, unsigned char type, bool remove, std::uintmax_t& bytes) {
  if (type != DT_DIR) {
    struct stat info {};
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) {
      bytes += static_cast<std::uintmax_t>(info.st_size);
      return remove && ::unlinkat(parent, name, 0) != 0 ? errno : 0;
    }
  }
  int failure = 0;
  {
    Folder folder(parent, name);
    if (folder.error() != 0) return folder.error();
    while (const dirent* entry = folder.next()) {
      const int error = walk(folder.fd(), entry->d_name, entry->d_type, remove, bytes);
      if (failure == 0) failure = error;
    }
  }
  if (remove && failure == 0 && ::unlinkat(parent, name, AT_REMOVEDIR) != 0) failure = errno;
  return failure;
}

std::string joined(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& note : notes) text += (text.empty() ? "" : ", ") + note;
  return text;
}

}  // namespace

std::uintmax_t folder_size(const std::filesystem::path& path) {
  std::uintmax_t bytes = 0;
  walk(AT_FDCWD, path.c_str(), DT_UNKNOWN, false, bytes);
  return bytes;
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
    // Measured and deleted in the same walk; a link, even to a folder, goes itself.
    std::uintmax_t size = 0;
    if (const int error = walk(AT_FDCWD, item.c_str(), DT_UNKNOWN, true, size); error != 0) {
      notes.push_back(std::string(name) + " (" + files::error_text(error) + ")");
    } else {
      freed += size;
    }
  }
  clear_stems_status_cache();
  clear_voice_status_cache();

  if (!notes.empty())
    throw host::CommandError(
        "Some add-on files couldn't be removed — close any add-on installer window and try "
        "again. (" +
        joined(notes) + ")");
  return freed;
}

}  // namespace addons
