#include "main/main_window.h"

#include "main/end_process.h"

namespace program {

void setup_main_window(shell::Application& app) {
  shell::Window* window = app.window("main");
  if (window == nullptr) return;
  const auto icon = shell::embedded_file("/icons/icon-256.png");
  if (!icon) throw shell::ShellError("the window icon is not embedded");
  window->set_icon_png(*icon);
}

// Ends the process here rather than by leaving the event loop: a native dialog that a command
// still waits for runs a loop of its own, which would keep the process alive until it closes.
void on_main_window_event(shell::Application&, shell::Window&, shell::WindowEvent event) {
  if (event == shell::WindowEvent::destroyed) end_process(0);
}

}  // namespace program
