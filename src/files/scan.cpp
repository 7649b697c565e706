#include "files/scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#include "files/disk.h"
#include "host/utf8.h"

namespace files {
namespace {

bool is_audio_name(std::string_view name) {
  static constexpr std::array<std::string_view, 11> AUDIO_EXTENSIONS = {
      "mp3", "wav", "ogg", "oga", "flac", "m4a", "aac", "aif", "aiff", "opus", "webm"};
  std::string extension(extension_of(name));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return std::find(AUDIO_EXTENSIONS.begin(), AUDIO_EXTENSIONS.end(), extension) !=
         AUDIO_EXTENSIONS.end();
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// A regular file, or a link that ends at one; pipes, sockets and devices are no songs.
bool is_regular_entry(const std::string& path, const struct stat& own) {
  if (S_ISREG(own.st_mode)) return true;
  struct stat target {};
  return S_ISLNK(own.st_mode) && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);
}

// Appends a ScanEntry {path, rel, name, size, modified} for every audio file below `folder`,
// depth first in the order the system lists entries. Hidden names are skipped and links are
// never walked into, so it cannot loop; it never fails. A link's own size and time are given.
// Paths are walked as the system's bytes and only the answer is made into text, so a folder
// whose name is not valid UTF-8 is still entered.
void scan_audio_files(const std::string& folder, const std::string& prefix, host::Json& list) {
  const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
  if (!directory) return;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    const std::string path = joined(folder, name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    const std::string rel = prefix + std::string(name);
    if (S_ISDIR(info.st_mode)) {
      scan_audio_files(path, rel + "/", list);
    } else if (is_audio_name(name) && is_regular_entry(path, info)) {
      list.push_back({{"path", host::lossy_utf8(path)},
                      {"rel", host::lossy_utf8(rel)},
                      {"name", host::lossy_utf8(name)},
                      {"size", static_cast<std::int64_t>(info.st_size)},
                      {"modified", modified_ms(info)}});
    }
  }
}

}  // namespace

host::Json scan_folder(const std::string& path) {
  refuse_nul(path, "Folder not found: ");
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw host::CommandError("Folder not found: " + path);
  }
  host::Json list = host::Json::array();
  scan_audio_files(path, "", list);
  return list;
}

}  // namespace files
