/*
 * Registers an application action that calls the stored callback, which lives on the heap until
 * the signal connection ends.
 */
#include "shell/quit_action.h"

#include <memory>

#include "shell/gobject.h"

namespace shell {

void install_quit_action(GtkApplication* app, std::function<void()> ask_to_close) {
  Owned<GSimpleAction> quit(g_simple_action_new("quit", nullptr));
  g_signal_connect_data(
      quit.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
        guarded("quit", [&] { (*static_cast<std::function<void()>*>(data))(); });
      }),
      std::make_unique<std::function<void()>>(std::move(ask_to_close)).release(),
      [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
      GConnectFlags{});
  // The application takes its own reference, so the action outlives `quit`.
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(quit.get()));
  const char* accels[] = {"<Control>q", nullptr};
  // Actions in the application's own map are addressed with the prefix "app."; the null ends the
  // list of keys.
  gtk_application_set_accels_for_action(app, "app.quit", accels);
}

}  // namespace shell
