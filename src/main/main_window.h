// The host's two pieces of the main window: its icon, and the program's end with the window.
#pragma once

#include "shell/app.h"

namespace program {

// Gives the window "main" the program's icon; throws when the icon cannot be decoded or set.
void setup_main_window(shell::Application& app);

// Ends the process with status 0 when the window is destroyed, even while commands still run;
// ignores every other event.
void on_main_window_event(shell::Application& app, shell::Window& window, shell::WindowEvent event);

}  // namespace program
