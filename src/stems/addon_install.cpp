/*
 * Opens an add-on's installer in a terminal window, and deletes what the add-ons keep in the
 * add-on home. Removal holds the tool lock throughout, measures each item before deleting it,
 * carries on past items that fail and reports those together at the end. Both commands clear the
 * cached stems status, so the next status query looks at the disk again.
 */
#include "stems/addon_install.h"

#include <sys/stat.h>

#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "main/platform.h"
#include "stems/addon_home.h"
#include "stems/addon_status.h"
#include "stems/tool_lock.h"
#include "voice/voice_status.h"

namespace stems {
namespace {

namespace fs = std::filesystem;

// In the order removal visits them, all directly in the add-on home.
constexpr std::string_view ADDON_ITEMS[] = {
    "venv", "voice-venv", "python", "uv", "models", "stems-index.json", "voice-install.log",
};

// The title doubles as the installer's file name without ".command", and an unknown kind throws
// before any path is built.
std::string installer_title(const std::string& kind) {
  if (kind == "stems") return "Install Stem Separation";
  if (kind == "voice") return "Install Voice Changer";
  throw host::CommandError("unknown add-on");
}

std::string joined(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& note : notes) text += (text.empty() ? "" : ", ") + note;
  return text;
}

}  // namespace

void addons_install(const std::string& kind) {
  const std::string file_name = installer_title(kind) + ".command";
  const fs::path installer = host::platform().resource_folder() / file_name;
  // An error while looking counts as a missing installer, so the caller gets the message below and
  // not a filesystem exception.
  std::error_code ignored;
  if (!fs::exists(installer, ignored))
    throw host::CommandError("\"" + file_name +
                             "\" is missing from the app's folder. Reinstalling Sonavell puts it "
                             "back.");
  clear_stems_status_cache();
  host::platform().open_in_terminal(installer);
}

std::uintmax_t folder_size(const fs::path& path) {
  struct stat info {};
  // lstat describes a link itself, so a link adds only its own size and a cycle of links cannot
  // cause endless recursion.
  if (::lstat(path.c_str(), &info) != 0) return 0;
  if (!S_ISDIR(info.st_mode)) return static_cast<std::uintmax_t>(info.st_size);
  std::uintmax_t total = 0;
  std::error_code error;
  // The error_code forms keep an unreadable folder from throwing; the sum then holds what was
  // counted so far.
  for (fs::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error))
    total += folder_size(entry->path());
  return total;
}

std::uintmax_t addons_remove() {
  // Trying instead of waiting answers at once while a tool holds the lock.
  const std::unique_lock busy(tool_lock(), std::try_to_lock);
  if (!busy.owns_lock())
    throw host::CommandError("An AI tool is still working. Try again when it has finished.");

  std::uintmax_t freed = 0;
  std::vector<std::string> notes;
  for (const std::string_view name : ADDON_ITEMS) {
    const fs::path item = addon_home() / name;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(item, error);
    if (!fs::exists(status)) continue;
    // Measured first, as nothing is left to measure afterwards; a folder deleted only in part adds
    // nothing to the total.
    const std::uintmax_t size = folder_size(item);
    // A link is removed itself, so a linked environment of the user's keeps its files.
    if (fs::is_directory(status)) {
      fs::remove_all(item, error);
    } else {
      fs::remove(item, error);
    }
    if (error) {
      notes.push_back(std::string(name) + " (" + error.message() + ")");
    } else {
      freed += size;
    }
  }
  // Cleared before the throw below, since even a partial removal can leave an add-on unusable.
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
