#include "shell/desktop_platform.h"

#include <gio/gio.h>

#include <array>
#include <cctype>

#include "host/command.h"
#include "shell/app.h"
#include "shell/gobject.h"
#include "shell/main_thread.h"
#include "shell/terminal.h"

namespace shell {
namespace {

// "wav" becomes "*.[wW][aA][vV]", so that the filter ignores letter case.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::string file_uri(const std::filesystem::path& path) {
  ErrorSlot error;
  GText uri(g_filename_to_uri(path.c_str(), nullptr, error.out()));
  if (!uri) throw host::CommandError(error.message());
  return uri.get();
}

bool show_items(const std::string& uri) {
  ErrorSlot error;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
  if (bus == nullptr) return false;
  Owned<GDBusConnection> connection(bus);
  const std::array<const char*, 2> uris{uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris.data(), ""),
      nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, error.out());
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

std::optional<std::string> DesktopPlatform::choose(const char* title, GtkFileChooserAction action,
                                                   const host::FileFilter* filter,
                                                   const std::string* suggested) {
  return run_on_main([&]() -> std::optional<std::string> {
    const bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    Owned<GtkFileChooserNative> dialog(gtk_file_chooser_native_new(
        title, parent_(), action, saving ? "_Save" : "_Open", "_Cancel"));
    auto* chooser = GTK_FILE_CHOOSER(dialog.get());
    if (filter != nullptr && !filter->extensions.empty()) {
      GtkFileFilter* file_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(file_filter, filter->name.c_str());
      for (const std::string& extension : filter->extensions) {
        gtk_file_filter_add_pattern(file_filter, any_case_pattern(extension).c_str());
      }
      gtk_file_chooser_add_filter(chooser, file_filter);
    }
    if (saving) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (suggested != nullptr) gtk_file_chooser_set_current_name(chooser, suggested->c_str());
    }
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) {
      return std::nullopt;
    }
    GText chosen(gtk_file_chooser_get_filename(chooser));
    if (!chosen) return std::nullopt;
    return std::string(chosen.get());
  });
}

std::optional<std::string> DesktopPlatform::pick_folder(const std::string& title) {
  return choose(title.c_str(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
}

std::optional<std::string> DesktopPlatform::pick_open_file(const host::FileFilter& filter) {
  return choose("Open", GTK_FILE_CHOOSER_ACTION_OPEN, &filter, nullptr);
}

std::optional<std::string> DesktopPlatform::pick_save_path(const std::string& suggested,
                                                           const host::FileFilter& filter) {
  return choose("Save", GTK_FILE_CHOOSER_ACTION_SAVE, &filter, &suggested);
}

// The item goes as a URI, so no path can be taken for an option of the file manager.
void DesktopPlatform::reveal_in_file_manager(const std::filesystem::path& path) {
  if (show_items(file_uri(path))) return;
  open_with_default_handler(file_uri(path.parent_path()));
}

void DesktopPlatform::open_with_default_handler(const std::string& uri) {
  run_on_main([&] {
    ErrorSlot error;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out())) {
      throw host::CommandError(error.message());
    }
  });
}

void DesktopPlatform::open_in_terminal(const std::filesystem::path& script) {
  open_in_terminal_emulator(script);
}

std::filesystem::path program_folder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw ShellError("The program's folder is unknown: " + error.message());
  return executable.parent_path();
}

std::filesystem::path DesktopPlatform::resource_folder() {
  try {
    return program_folder() / "resources";
  } catch (const ShellError& failure) {
    throw host::CommandError(failure.what());
  }
}

}  // namespace shell
