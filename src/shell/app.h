// The application framework over GTK and WebKitGTK, as the host sees it: a builder that takes
// the host's pieces, and the running application. No GTK type appears here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/app_context.h"
#include "host/bridge.h"
#include "host/command.h"
#include "host/run_event.h"

namespace shell {

class ShellError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class WindowEvent { close_requested, destroyed };

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  // Decodes a PNG and makes it the window's icon; throws ShellError with the decoder's text.
  virtual void set_icon_png(std::span<const std::uint8_t> png) = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  // The window with this label, or null.
  virtual Window* window(std::string_view label) = 0;
  // Ends the run loop; run() then answers `status`.
  virtual void exit(int status) = 0;
  // Runs the event loop until exit; the arguments are kept for the host, not opened.
  virtual int run(int argc, char** argv,
                  std::function<void(const host::RunEvent&)> on_run_event) = 0;
};

using SetupHook = std::function<void(Application&)>;  // throws to fail the start
using WindowEventHandler = std::function<void(Application&, Window&, WindowEvent)>;

class Builder {
 public:
  // The native dialogs and the desktop services behind host::platform().
  Builder& add_dialog_service();
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& invoke_handler(host::CommandHandler handler);
  // Throws ShellError when the application cannot be made.
  std::unique_ptr<Application> build(host::AppContext context);

 private:
  bool dialogs_ = false;
  SetupHook setup_;
  WindowEventHandler window_event_;
  host::CommandHandler invoke_;
};

// A file embedded in the executable, by its resource path ("/icons/icon-256.png").
std::optional<host::Bytes> embedded_file(const std::string& path);

}  // namespace shell
