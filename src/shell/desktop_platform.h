// host::Platform on the Linux desktop: GTK's native dialogs, the file manager over D-Bus, the
// default handlers and the terminal emulator.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "host/platform.h"
#include "shell/file_dialogs.h"

namespace shell {

class DesktopPlatform : public host::Platform {
 public:
  // Dialogs are made transient for the window that `parent` answers, when there is one.
  explicit DesktopPlatform(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  std::optional<std::string> pick_folder(const std::string& title,
                                         const std::filesystem::path& start) override;
  std::optional<std::string> pick_open_file(const host::FileFilter& filter,
                                            const std::filesystem::path& start) override;
  std::vector<std::string> pick_open_files(const host::FileFilter& filter,
                                           const std::filesystem::path& start) override;
  std::optional<std::string> pick_save_path(const std::string& suggested,
                                            const host::FileFilter& filter,
                                            const std::filesystem::path& start) override;
  void reveal_in_file_manager(const std::filesystem::path& path) override;
  void open_with_default_handler(const std::string& uri) override;
  void open_in_terminal(const std::filesystem::path& script) override;
  std::filesystem::path resource_folder() override;

 private:
  std::optional<std::string> choose(const ChooserRequest& request);

  std::function<GtkWindow*()> parent_;
};

}  // namespace shell
