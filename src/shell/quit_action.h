// The application's Quit: the action the desktop's application menu and Ctrl+Q run.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace shell {

// Adds "app.quit" on Ctrl+Q to `app`. Quitting asks to close the window as its close button does,
// so the page may keep it open while it asks about unsaved changes: `ask_to_close` does that, on
// the main thread.
void install_quit_action(GtkApplication* app, std::function<void()> ask_to_close);

}  // namespace shell
