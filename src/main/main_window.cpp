#include "main/main_window.h"

namespace host {

void setup_main_window(shell::Application& app) {
  shell::Window* window = app.window("main");
  if (window == nullptr) return;
  const auto icon = shell::embedded_file("/icons/icon-256.png");
  if (!icon) throw shell::ShellError("the window icon is not embedded");
  window->set_icon_png(*icon);
}

void on_main_window_event(shell::Application& app, shell::Window&, shell::WindowEvent event) {
  if (event == shell::WindowEvent::destroyed) app.exit(0);
}

}  // namespace host
