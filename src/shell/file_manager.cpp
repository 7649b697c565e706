#include "shell/file_manager.h"

#include <gio/gio.h>

#include <array>
#include <cstdio>
#include <memory>

#include "shell/gobject.h"

namespace shell {
namespace {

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
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
    if (reply != nullptr) {
      g_variant_unref(reply);
      return;
    }
    open_folder(*reveal);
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
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1",
                           "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                           "ShowItems", g_variant_new("(^ass)", uris.data(), ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, shown, reveal.release());
  });
}

}  // namespace

void show_in_file_manager(const std::string& item, const std::string& folder) {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, connected, std::make_unique<Reveal>(Reveal{item, folder}).release());
}

}  // namespace shell
