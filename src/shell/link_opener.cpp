#include "shell/link_opener.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <chrono>
#include <future>
#include <memory>

#include "host/command.h"
#include "shell/gobject.h"
#include "shell/main_thread.h"

namespace shell {
namespace {

// A handler still running after this long is taken to have opened the link; one that fails
// does so within it.
constexpr auto SETTLE_TIME = std::chrono::milliseconds(1500);

[[noreturn]] void fail(const std::string& reason) {
  throw host::CommandError("Could not open the link: " + reason);
}

Owned<GAppInfo> handler_for(const std::string& uri) {
  GText scheme(g_uri_parse_scheme(uri.c_str()));
  if (scheme && std::string(scheme.get()) != "file")
    return Owned<GAppInfo>(g_app_info_get_default_for_uri_scheme(scheme.get()));
  Owned<GFile> file(g_file_new_for_uri(uri.c_str()));
  return Owned<GAppInfo>(g_file_query_default_handler(file.get(), nullptr, nullptr));
}

// The handler's exit status, once it has ended.
using Ending = std::shared_ptr<std::promise<int>>;

void watch(GDesktopAppInfo*, GPid pid, gpointer data) {
  auto* ending = static_cast<Ending*>(data);
  g_child_watch_add(
      pid,
      [](GPid child, gint status, gpointer slot) {
        const std::unique_ptr<Ending> owned(static_cast<Ending*>(slot));
        (*owned)->set_value(status);
        g_spawn_close_pid(child);
      },
      std::make_unique<Ending>(*ending).release());
}

// Starts the handler on the main thread; answers its name and, when it is a program of its own,
// the future of its exit status.
std::pair<std::string, std::optional<std::future<int>>> launch(const std::string& uri) {
  return run_on_main([&] {
    const Owned<GAppInfo> handler = handler_for(uri);
    if (!handler) fail("no application is set up to open it");
    const std::string name = g_app_info_get_display_name(handler.get());
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    ErrorSlot error;
    if (!G_IS_DESKTOP_APP_INFO(handler.get())) {
      if (!g_app_info_launch_uris(handler.get(), &uris, nullptr, error.out())) fail(error.message());
      return std::pair{name, std::optional<std::future<int>>()};
    }
    Ending ending = std::make_shared<std::promise<int>>();
    auto status = ending->get_future();
    const bool started = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(handler.get()), &uris, nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, watch,
        &ending, error.out());
    if (!started) fail(error.message());
    return std::pair{name, std::optional(std::move(status))};
  });
}

}  // namespace

void open_with_handler(const std::string& uri) {
  auto [name, status] = launch(uri);
  if (!status || status->wait_for(SETTLE_TIME) != std::future_status::ready) return;
  ErrorSlot error;
  if (!g_spawn_check_wait_status(status->get(), error.out()))
    fail(name + " ended without opening it (" + error.message() + ")");
}

}  // namespace shell
