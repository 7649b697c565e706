// What host commands need of the desktop platform. The shell layer implements it over GTK;
// tests put a fake in its place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, matched ignoring case
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Native dialogs; each answers a path, or none when the user cancels. Safe to call from any
  // thread: the dialog runs on the main thread while the caller waits. Each shows `start` first
  // (the platform's own choice when it is empty). A save adds the filter's first extension to a
  // name typed without one of its extensions, and asks before replacing a file.
  virtual std::optional<std::string> pick_folder(const std::string& title,
                                                 const std::filesystem::path& start) = 0;
  virtual std::optional<std::string> pick_open_file(const FileFilter& filter,
                                                    const std::filesystem::path& start) = 0;
  // An open dialog that takes several files: their paths, none when the user cancels.
  virtual std::vector<std::string> pick_open_files(const FileFilter& filter,
                                                   const std::filesystem::path& start) = 0;
  virtual std::optional<std::string> pick_save_path(const std::string& suggested,
                                                    const FileFilter& filter,
                                                    const std::filesystem::path& start) = 0;

  // Shows a file or folder selected in the file manager; throws CommandError with the system's
  // text when nothing could be started.
  virtual void reveal_in_file_manager(const std::filesystem::path& path) = 0;

  // Opens a web address or a file with the desktop's default handler; throws CommandError when
  // it could not. May wait a moment: not for the main thread.
  virtual void open_with_default_handler(const std::string& uri) = 0;

  // Runs a script with bash in the desktop's terminal emulator, not waiting for it; throws
  // CommandError when that cannot start.
  virtual void open_in_terminal(const std::filesystem::path& script) = 0;

  // The program's resource folder (shipped texts, add-on scripts and installers).
  virtual std::filesystem::path resource_folder() = 0;
};

// The platform the running program uses; set once by the shell before commands are served.
Platform& platform();
void set_platform(Platform& implementation);

}  // namespace host
