/*
 * Picks a dialog's start folder from a list of candidates and stores the folder of a later choice
 * in a small JSON file. Reading and storing share one mutex and go back to the file each time, so
 * no copy is kept in memory. An unreadable file yields an empty object and a failed write is
 * dropped, so a dialog still works without its memory.
 */
#include "files/dialog_folders.h"

#include <array>
#include <mutex>
#include <span>
#include <string_view>

#include "files/atomic_write.h"
#include "files/regular_file.h"
#include "host/command.h"
#include "host/user_folders.h"

namespace files {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 5> KINDS{"exports", "music", "projects", "songs", "voices"};

// Two dialogs may close at nearly the same time; each read-change-write stays whole.
std::mutex memory_lock;

std::optional<fs::path> memory_path() {
  const auto config = host::config_home();
  if (!config) return std::nullopt;
  return *config / "Sonavell" / "dialog-folders.json";
}

// What was stored, as an object; anything unreadable counts as nothing remembered.
host::Json stored_folders(const fs::path& path) {
  try {
    const host::Bytes bytes = read_regular_file(path.string());
    host::Json folders = host::Json::parse(bytes.begin(), bytes.end());
    if (folders.is_object()) return folders;
  } catch (const std::exception&) {
  }
  return host::Json::object();
}

bool is_folder(const fs::path& path) {
  // The error_code form answers false where the other would throw, for instance on a folder
  // without access.
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

}  // namespace

bool is_dialog_kind(const std::optional<std::string>& kind) {
  if (!kind) return false;
  for (const std::string_view known : KINDS)
    if (*kind == known) return true;
  return false;
}

fs::path dialog_start_folder(const std::optional<std::string>& kind,
                             const std::optional<std::string>& project_folder) {
  std::vector<fs::path> candidates;
  if (is_dialog_kind(kind)) {
    const std::lock_guard hold(memory_lock);
    if (const auto path = memory_path()) {
      const host::Json folders = stored_folders(*path);
      const auto last = folders.find(*kind);
      if (last != folders.end() && last->is_string())
        candidates.emplace_back(last->get<std::string>());
    }
  }
  if (project_folder) candidates.emplace_back(*project_folder);
  candidates.push_back(host::music_folder());
  if (const auto home = host::home_folder()) candidates.push_back(*home);
  // A relative path would depend on the process's working directory, so it is passed over.
  for (const fs::path& folder : candidates)
    if (folder.is_absolute() && is_folder(folder)) return folder;
  return {};
}

void remember_dialog_choice(const std::optional<std::string>& kind, const std::string& chosen) {
  // A chosen folder is stored by its parent too: "/media/music/rock" stores "/media/music".
  const fs::path folder = fs::path(chosen).parent_path();
  if (!is_dialog_kind(kind) || !folder.is_absolute()) return;
  const std::lock_guard hold(memory_lock);
  const auto path = memory_path();
  if (!path) return;
  // Read again under the lock, so the entries of the other kinds survive the write.
  host::Json folders = stored_folders(*path);
  folders[*kind] = folder.string();
  // With `replace`, a folder name that is not valid UTF-8 is altered in the text; the strict
  // handler would throw here, outside the try.
  const std::string text = folders.dump(2, ' ', false, host::Json::error_handler_t::replace);
  try {
    fs::create_directories(path->parent_path());
    write_atomically(*path,
                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } catch (const std::exception&) {
  }
}

}  // namespace files
