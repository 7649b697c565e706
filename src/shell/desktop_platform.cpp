/*
 * Carries out the host's requests on the desktop. Dialogs and the file manager are reached through
 * run_on_main, so the calling thread blocks until the main thread has finished. The three
 * single-path pickers share choose and differ only in the ChooserRequest they build. Links and
 * terminals are handed over on the calling thread.
 */
#include "shell/desktop_platform.h"

#include <gio/gio.h>

#include "host/command.h"
#include "shell/app.h"
#include "shell/file_manager.h"
#include "shell/gobject.h"
#include "shell/link_opener.h"
#include "shell/main_thread.h"
#include "shell/program_files.h"
#include "shell/terminal.h"

namespace shell {
namespace {

std::string file_uri(const std::filesystem::path& path) {
  ErrorSlot error;
  GText uri(g_filename_to_uri(path.c_str(), nullptr, error.out()));
  if (!uri) throw host::CommandError(error.message());
  return uri.get();
}

}  // namespace

std::optional<std::string> DesktopPlatform::choose(const ChooserRequest& request) {
  // Capturing by reference is sound because run_on_main returns only after the work has ended.
  // parent_ is called inside the work, so the window is looked up on the main thread.
  return run_on_main([&] { return run_chooser(parent_(), request); });
}

std::optional<std::string> DesktopPlatform::pick_folder(const std::string& title,
                                                        const std::filesystem::path& start) {
  return choose({ChooserKind::folder, title, nullptr, {}, start});
}

std::optional<std::string> DesktopPlatform::pick_open_file(const host::FileFilter& filter,
                                                           const std::filesystem::path& start) {
  return choose({ChooserKind::open, "Open", &filter, {}, start});
}

std::vector<std::string> DesktopPlatform::pick_open_files(const host::FileFilter& filter,
                                                          const std::filesystem::path& start) {
  // Bypasses choose, which can carry only one path back.
  const ChooserRequest request{ChooserKind::open_several, "Add music files", &filter, {}, start};
  return run_on_main([&] { return run_files_chooser(parent_(), request); });
}

std::optional<std::string> DesktopPlatform::pick_save_path(const std::string& suggested,
                                                           const host::FileFilter& filter,
                                                           const std::filesystem::path& start) {
  return choose({ChooserKind::save, "Save", &filter, suggested, start});
}

// The item goes as a URI, so no path can be taken for an option of the file manager.
void DesktopPlatform::reveal_in_file_manager(const std::filesystem::path& path) {
  const std::string item = file_uri(path);
  const std::string folder = file_uri(path.parent_path());
  run_on_main([&] { show_in_file_manager(item, folder); });
}

// Not wrapped in run_on_main: the opener waits for the handler's program, and that wait would
// freeze the event loop.
void DesktopPlatform::open_with_default_handler(const std::string& uri) { open_with_handler(uri); }

void DesktopPlatform::open_in_terminal(const std::filesystem::path& script) {
  open_in_terminal_emulator(script);
}

std::filesystem::path DesktopPlatform::resource_folder() {
  try {
    return program_resources();
  } catch (const ShellError& failure) {
    // Callers of the platform expect CommandError, so the shell's own error type is translated
    // here.
    throw host::CommandError(failure.what());
  }
}

}  // namespace shell
