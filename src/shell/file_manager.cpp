#include "shell/file_manager.h"

#include <gio/gio.h>

#include <array>
#include <cstdio>
#include <memory>

#include "host/command.h"
#include "shell/gobject.h"

namespace shell {
namespace {

constexpr const char* FILE_MANAGER = "org.freedesktop.FileManager1";
// The bus's own daemon answers its questions at once; a hung one is not waited for long.
constexpr int BUS_QUESTION_MS = 2000;

struct Reveal {
  std::string item;
  std::string folder;
};

void open_folder(const Reveal& reveal) {
  ErrorSlot error;
  if (!g_app_info_launch_default_for_uri(reveal.folder.c_str(), nullptr, error.out()))
    std::fprintf(stderr, "sonavell: cannot open %s: %s\n", reveal.folder.c_str(), error.message());
}

void shown(GObject* bus, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  guarded("showing in the file manager", [&] {
    ErrorSlot error;
    const OwnedVariant reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
    if (!reply) open_folder(*reveal);
  });
}

void connected(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  guarded("reaching the session bus", [&] {
    ErrorSlot error;
    Owned<GDBusConnection> bus(g_bus_get_finish(result, error.out()));
    if (!bus) {
      open_folder(*reveal);
      return;
    }
    const std::array<const char*, 2> uris{reveal->item.c_str(), nullptr};
    // The file manager may take its time to start; no deadline but the bus's own.
    g_dbus_connection_call(bus.get(), FILE_MANAGER, "/org/freedesktop/FileManager1", FILE_MANAGER,
                           "ShowItems", g_variant_new("(^ass)", uris.data(), ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, shown, reveal.release());
  });
}

bool folders_have_an_application() {
  const Owned<GAppInfo> application(g_app_info_get_default_for_type("inode/directory", FALSE));
  return static_cast<bool>(application);
}

OwnedVariant ask_bus(GDBusConnection* bus, const char* method, GVariant* arguments,
                     const char* reply_type) {
  return OwnedVariant(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      arguments, G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, BUS_QUESTION_MS, nullptr,
      nullptr));
}

// Whether a file manager's service runs on the session bus, or the bus can start one.
bool file_manager_on_bus() {
  const Owned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return false;
  if (const auto owned =
          ask_bus(bus.get(), "NameHasOwner", g_variant_new("(s)", FILE_MANAGER), "(b)")) {
    gboolean has_owner = FALSE;
    g_variant_get(owned.get(), "(b)", &has_owner);
    if (has_owner) return true;
  }
  const auto startable = ask_bus(bus.get(), "ListActivatableNames", nullptr, "(as)");
  if (!startable) return false;
  const OwnedVariant list(g_variant_get_child_value(startable.get(), 0));
  gsize count = 0;
  const std::unique_ptr<const gchar*, GFreeDeleter> names(g_variant_get_strv(list.get(), &count));
  for (gsize i = 0; i < count; ++i)
    if (g_strcmp0(names.get()[i], FILE_MANAGER) == 0) return true;
  return false;
}

}  // namespace

void show_in_file_manager(const std::string& item, const std::string& folder) {
  // With nothing to show it, the folder's own opening fails at once and says why; the bus is
  // asked only when no application opens folders.
  if (!folders_have_an_application() && !file_manager_on_bus()) {
    ErrorSlot error;
    if (!g_app_info_launch_default_for_uri(folder.c_str(), nullptr, error.out()))
      throw host::CommandError(error.message());
    return;
  }
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, connected,
            std::make_unique<Reveal>(Reveal{item, folder}).release());
}

}  // namespace shell
