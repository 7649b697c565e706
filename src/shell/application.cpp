// GtkApplication with the one window and its web view.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <vector>

#include "host/bridge.h"
#include "host/platform.h"
#include "shell/answer_handoff.h"
#include "shell/answer_handoff_names.h"
#include "shell/app.h"
#include "shell/app_registration.h"
#include "shell/desktop_platform.h"
#include "shell/gl_renderer.h"
#include "shell/gobject.h"
#include "shell/main_thread.h"
#include "shell/midi_access.h"
#include "shell/page_api.h"
#include "shell/page_decodings.h"
#include "shell/page_server.h"
#include "shell/page_stopped.h"
#include "shell/program_files.h"
#include "shell/quit_action.h"

namespace shell {
namespace {

// Where the page's local storage and IndexedDB live between runs.
std::filesystem::path website_data_folder() {
  return std::filesystem::path(g_get_user_data_dir()) / "Sonavell" / "website-data";
}
std::filesystem::path website_cache_folder() {
  return std::filesystem::path(g_get_user_cache_dir()) / "Sonavell";
}

// Physical memory in megabytes, or 3072 when the system does not tell. Dividing the pages first
// keeps the product small: 1048576 pages of 4096 bytes give 1024 * 4096 / 1024 = 4096.
guint machine_memory_mb() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  const auto megabytes = pages > 0 && page_size > 0 ? (pages / 1024) * page_size / 1024 : 0;
  return megabytes > 0 ? static_cast<guint>(megabytes) : 3072;
}

// The slash ends the origin, so a longer host name that merely begins like the page's does not
// match.
bool is_page_uri(std::string_view uri) {
  const std::string prefix = std::string(PAGE_ORIGIN) + "/";
  return uri.substr(0, prefix.size()) == prefix;
}

bool is_web_link(std::string_view uri) {
  for (const std::string_view scheme : {"http://", "https://", "mailto:"})
    if (uri.substr(0, scheme.size()) == scheme) return true;
  return false;
}

// Borrows the GTK window and the web view. GtkShellApp drops this object when the window's destroy
// signal comes, so the pointers are not used past the widgets' life.
class MainWindow final : public Window {
 public:
  MainWindow(std::string label, GtkWindow* window, WebKitWebView* view)
      : label_(std::move(label)), window_(window), view_(view) {}
  const std::string& label() const override { return label_; }

  void set_icon_png(std::span<const std::uint8_t> png) override {
    ErrorSlot error;
    Owned<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", error.out()));
    // Closing the loader is part of decoding: data that is cut short may pass the write and fail
    // only here.
    if (!loader || !gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), error.out()) ||
        !gdk_pixbuf_loader_close(loader.get(), error.out())) {
      throw ShellError(std::string("the window icon cannot be decoded: ") + error.message());
    }
    GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (icon == nullptr) throw ShellError("the window icon cannot be decoded");
    // The loader owns the pixbuf; the window takes its own reference before the loader goes.
    gtk_window_set_icon(window_, icon);
  }

  GtkWindow* gtk() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  std::string label_;
  GtkWindow* window_;  // owned by GTK until destroyed
  WebKitWebView* view_;
};

// Runs the program from registration to exit. GTK's activate and open signals both lead to
// activate, which makes the window at first and later only brings it forward. Closing goes through
// ask_to_close to the page, and exit ends the loop with a status. The GL check runs on a thread of
// its own, started in the constructor and awaited in create_window.
class GtkShellApp final : public Application {
 public:
  GtkShellApp(host::AppContext context, SetupHook setup, WindowEventHandler window_event,
              host::CommandHandler invoke, bool dialogs)
      : context_(std::move(context)),
        setup_(std::move(setup)),
        window_event_(std::move(window_event)),
        bridge_(PAGE_ORIGIN, host::random_key(), std::move(invoke)),
        platform_([this] { return window_ ? window_->gtk() : nullptr; }),
        app_(gtk_application_new(context_.identifier.c_str(), G_APPLICATION_HANDLES_OPEN)),
        // Asked while GTK starts up: loading a GL driver takes tens of milliseconds.
        hardware_gl_(std::async(std::launch::async, has_hardware_gl)) {
    // Without add_dialog_service the platform object exists but is not given to the host.
    if (dialogs) host::set_platform(platform_);
  }

  Window* window(std::string_view label) override {
    return window_ && window_->label() == label ? window_.get() : nullptr;
  }

  void exit(int status) override {
    // Kept aside because g_application_quit takes no status; run picks it up when the loop has
    // ended.
    status_ = status;
    g_application_quit(G_APPLICATION(app_.get()));
  }

  int run(int argc, char** argv, std::function<void(const host::RunEvent&)> on_run_event) override {
    adopt_main_thread();
    on_run_event_ = std::move(on_run_event);
    GApplication* app = G_APPLICATION(app_.get());
    g_signal_connect(app, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                       guarded("activate", [&] { static_cast<GtkShellApp*>(self)->activate(); });
                     }),
                     this);
    g_signal_connect(
        app, "open",
        G_CALLBACK(+[](GApplication*, GFile** files, int count, const char*, gpointer self) {
          guarded("open", [&] { static_cast<GtkShellApp*>(self)->open(files, count); });
        }),
        this);
    g_signal_connect(app, "shutdown", G_CALLBACK(+[](GApplication*, gpointer self) {
                       guarded("shutdown", [&] {
                         static_cast<GtkShellApp*>(self)->report({host::RunEvent::Kind::exit, {}});
                       });
                     }),
                     this);

    ErrorSlot error;
    // Registered by hand, ahead of the run loop, because whether another instance is already
    // running is known only after registration.
    if (!register_application(app, error.out())) {
      throw ShellError(std::string("cannot register the application: ") + error.message());
    }
    // A second start while the program runs hands its files to the running one and ends.
    if (g_application_get_is_remote(app)) return g_application_run(app, argc, argv);
    // The program's arguments stay with the host; the run loop gets only the program's path.
    char* own_path[] = {argv[0], nullptr};
    // With the path alone GApplication emits activate; a file name after it would make it emit
    // open.
    const int loop_status = g_application_run(app, 1, own_path);
    // A status given to exit wins over the loop's own: after a failed setup run answers 1. While
    // status_ is still -1, exit was never called and the loop's result counts.
    return status_ >= 0 ? status_ : loop_status;
  }

 private:
  void report(const host::RunEvent& event) {
    if (on_run_event_) on_run_event_(event);
  }

  // Reached on the first start, on a later start and at the end of open. With a window present,
  // setup and the ready event are not repeated.
  void activate() {
    if (window_) {
      gtk_window_present(window_->gtk());
      return;
    }
    create_window();
    install_quit_action(app_.get(), [this] { ask_to_close(); });
    try {
      // The hook runs after create_window, so it can already find the window by its label. A throw
      // is caught here so that the run ends with status 1 and ready is not reported.
      if (setup_) setup_(*this);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "Failed to setup app: %s\n", failure.what());
      exit(1);
      return;
    }
    report({host::RunEvent::Kind::ready, {}});
  }

  void open(GFile** files, int count) {
    host::RunEvent event{host::RunEvent::Kind::open_files, {}};
    for (int i = 0; i < count; ++i) {
      GText uri(g_file_get_uri(files[i]));
      if (uri) event.urls.emplace_back(uri.get());
    }
    // Reported before activate, so when files start the program the host gets open_files ahead of
    // ready and has to keep them until then.
    report(event);
    activate();
  }

  // The caller owns the returned context.
  WebKitWebContext* web_context() {
    const std::string data = website_data_folder().string();
    const std::string cache = website_cache_folder().string();
    Owned<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    // The web process may hold long recordings: its memory limit is the machine's, not
    // WebKit's default of at most 3 GB, past which it would keep trying to free memory.
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, machine_memory_mb());
    // Both properties can be set only at construction. The context copies the pressure settings,
    // which is why they are freed right after.
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                    manager.get(), "memory-pressure-settings",
                                                    pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    const std::string extensions = program_web_extensions().string();
    // Has to be set before the context starts a web process, which a first load does.
    webkit_web_context_set_web_extensions_directory(context, extensions.c_str());
    serve_page(context, bridge_, handoff_);
    return context;
  }

  // Builds the window and loads the page as one of the last steps: settings, scripts and signal
  // handlers must be in place before the load, or the first page would start without them.
  void create_window() {
    const host::WindowConfig& config = context_.window;
    GtkWidget* widget = gtk_application_window_new(app_.get());
    GtkWindow* window = GTK_WINDOW(widget);
    // With overlay scrollbars the web view paints again on every frame for as long as anything
    // on the page can scroll, with nothing moving; classic scrollbars are painted when they change.
    g_object_set(gtk_widget_get_settings(widget), "gtk-overlay-scrolling", FALSE, nullptr);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    GdkGeometry minimum{};
    minimum.min_width = config.min_width;
    minimum.min_height = config.min_height;
    // Sets only the lower bound; the default size above is what the window gets when it is not
    // maximized.
    gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
    if (config.maximized) gtk_window_maximize(window);

    web_context_ = Owned<WebKitWebContext>(web_context());
    Owned<WebKitUserContentManager> content(webkit_user_content_manager_new());
    // A web view accepts its context and content manager only at construction, hence g_object_new
    // instead of a plain constructor call.
    GtkWidget* view_widget =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                "user-content-manager", content.get(), nullptr));
    auto* view = WEBKIT_WEB_VIEW(view_widget);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webaudio(settings, TRUE);
    // Lets the page start sound without a click or key press first.
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    // On software GL, compositing delays the first frame by seconds; a GPU keeps WebKit's own
    // choice.
    if (!hardware_gl_.get()) {
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    install_page_api(content.get(), bridge_.key(), context_.version, window, view);
    // Connected before the load, so take requests from the first page are answered.
    handoff_.serve(view);
    let_decodings_go_with_the_page(view);
    install_midi_access(content.get(), view);
    install_test_seam(content.get());

    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(permission_request), nullptr);
    g_signal_connect(widget, "delete-event", G_CALLBACK(delete_event), this);
    g_signal_connect(widget, "destroy", G_CALLBACK(destroyed), this);
    gtk_container_add(GTK_CONTAINER(window), view_widget);

    // Set before the load and the showing, so that callbacks they cause find the window.
    window_ = std::make_unique<MainWindow>(config.label, window, view);
    const std::string page = std::string(PAGE_ORIGIN) + "/" + config.page;
    offer_reload_when_page_stops(window, view, page);
    webkit_web_view_load_uri(view, page.c_str());
    gtk_widget_show_all(widget);
  }

  // The window's close button and the application's Quit alike: the page decides.
  void ask_to_close() {
    // Quit can still be chosen when the window is gone; there is nothing to ask then.
    if (!window_) return;
    // The host hears of the request before the page does; its handler returns nothing and so
    // cannot stop it.
    if (window_event_) window_event_(*this, *window_, WindowEvent::close_requested);
    request_close(window_->view(), window_->gtk());
  }

  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    guarded("a close request", [&] { static_cast<GtkShellApp*>(self)->ask_to_close(); });
    // TRUE keeps GTK from destroying the window itself, which would take the decision from the
    // page.
    return TRUE;
  }

  static void destroyed(GtkWidget*, gpointer self) {
    guarded("window destroyed", [&] {
      auto& app = *static_cast<GtkShellApp*>(self);
      // The handler still gets a valid Window; only afterwards does the reset make window() answer
      // null and leave the platform without a parent window.
      if (app.window_event_) app.window_event_(app, *app.window_, WindowEvent::destroyed);
      app.window_.reset();
    });
  }

  // The page stays on its own origin; links leave for the system browser; no new windows.
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer) {
    return guarded("a navigation", [&]() -> gboolean {
      // FALSE leaves responses to WebKit's default. They must go first, since the cast below fits
      // only the two navigation kinds of decision.
      if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string uri = target ? target : "";
      // A request for a new window fails this test even for the page's own address, so it is
      // ignored below. An https link meant for a new window therefore opens in the system browser
      // only.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_uri(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      webkit_policy_decision_ignore(decision);
      // The user gesture is required so that a script cannot open the browser by itself. Other
      // schemes, such as file:, go nowhere.
      if (is_web_link(uri) && webkit_navigation_action_is_user_gesture(action)) {
        ErrorSlot error;
        if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out())) {
          std::fprintf(stderr, "sonavell: cannot open %s: %s\n", uri.c_str(), error.message());
        }
      }
      return TRUE;
    });
  }

  // Audio capture, and nothing else, is granted, and only while the view shows the page's own
  // origin (navigation never leaves it, so every frame that can ask belongs to it). Listing the
  // inputs by name belongs to choosing the microphone and is granted on the same terms.
  static gboolean permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                     gpointer) {
    const char* shown = webkit_web_view_get_uri(view);
    // The address is null before anything has been loaded, and the request is then denied.
    const bool own_page = shown && is_page_uri(shown);
    bool allowed = false;
    if (own_page && WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
      auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
      // A request for microphone and camera together is denied as a whole, because the video test
      // fails it.
      allowed = webkit_user_media_permission_is_for_audio_device(media) &&
                !webkit_user_media_permission_is_for_video_device(media) &&
                !webkit_user_media_permission_is_for_display_device(media);
    } else if (own_page && WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
      allowed = true;
    }
    if (allowed) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    // TRUE says that the request has been answered here, whichever way.
    return TRUE;
  }

  // Members are destroyed from the last to the first, so bridge_ and handoff_, which the page's
  // requests use, outlive the context and the GTK application. Keep that order when adding a
  // member.
  host::AppContext context_;
  SetupHook setup_;
  WindowEventHandler window_event_;
  host::Bridge bridge_;
  AnswerHandoff handoff_;
  DesktopPlatform platform_;
  Owned<GtkApplication> app_;
  Owned<WebKitWebContext> web_context_;
  // A future from std::async waits in its destructor, so an exit before any window was made still
  // lets the GL check finish.
  std::future<bool> hardware_gl_;
  // Null before the first activate and again after the window is destroyed; callers test it.
  std::unique_ptr<MainWindow> window_;
  std::function<void(const host::RunEvent&)> on_run_event_;
  int status_ = -1;
};

}  // namespace

Builder& Builder::add_dialog_service() {
  dialogs_ = true;
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_event_ = std::move(handler);
  return *this;
}

Builder& Builder::invoke_handler(host::CommandHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}

// Moves the hooks out of the builder, so a builder serves for one application. Setup and the
// window handler may be left empty, since they are tested before each call; the command handler
// may not.
std::unique_ptr<Application> Builder::build(host::AppContext context) {
  // Checked first because gtk_application_new reports a bad identifier only as a logged warning
  // and a null result, not as an error to catch.
  if (!g_application_id_is_valid(context.identifier.c_str())) {
    throw ShellError("invalid application identifier " + context.identifier);
  }
  if (!invoke_) throw ShellError("no command handler");
  try {
    return std::make_unique<GtkShellApp>(std::move(context), std::move(setup_),
                                         std::move(window_event_), std::move(invoke_), dialogs_);
  } catch (const std::runtime_error& failure) {
    // Gives callers one type to catch: a failure to start the GL check's thread, for example, is a
    // std::system_error and so a runtime_error too.
    throw ShellError(failure.what());
  }
}

}  // namespace shell
