/*
 * Runs the page API script with its settings and carries out what the page posts back: a message
 * to "shell" is parsed as JSON and its "op" picks a window or zoom operation. A close request goes
 * the other way, as an event dispatched in the page, and a page that agrees answers with the
 * "destroy" message. The window and view are held weakly throughout, so an answer or message that
 * comes after they are gone does nothing. The test seam uses the same kind of message handler for
 * its reports.
 */
#include "shell/page_api.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/bridge.h"
#include "host/site.h"
#include "shell/answer_handoff_names.h"
#include "shell/audio_timing_names.h"
#include "shell/gobject.h"
#include "shell/page_scripts.h"
#include "shell/page_server.h"

namespace shell {
namespace {

constexpr const char* CLOSE_EVENT = "sonavell-close-requested";
// The page API's function; captured built-ins keep it working whatever page code later replaces.
constexpr std::string_view PAGE_API_FILE = "/shell/page-api.js";

// JSON quoting escapes quotes, backslashes and line breaks, so the result can stand in script
// source as a literal: a"b becomes "a\"b".
std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// The site's addresses for the page: the root its update file and manual page hang from, the
// donation page, the domain its messages name and the support e-mail.
nlohmann::json site_record() {
  const host::Site& site = host::site();
  return {{"root", site.root},
          {"donate", site.donate_url},
          {"domain", site.domain},
          {"supportEmail", site.support_email}};
}

// Lives as long as the signal connection made in install_page_api, whose destroy callback deletes
// it.
struct Services {
  Services(GtkWindow* w, WebKitWebView* v) : window(w), view(v) {}
  Weak<GtkWindow> window;
  Weak<WebKitWebView> view;
};

// The value is borrowed from `result`, the string is freed by GText. A null string gives empty
// text, which on_service then drops as malformed JSON.
std::string message_text(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  GText text(jsc_value_to_string(value));
  return text ? text.get() : "";
}

void on_service(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  guarded("a window service", [&] {
    auto& services = *static_cast<Services*>(data);
    const auto window = services.window.get();
    const auto view = services.view.get();
    if (!window || !view) return;
    // With exceptions off, malformed text gives a discarded value, which is no object and ends
    // here. A member of the wrong type still throws from value() below.
    const auto message = nlohmann::json::parse(message_text(result), nullptr, false);
    if (!message.is_object()) return;
    const std::string op = message.value("op", "");
    if (op == "destroy") {
      gtk_widget_destroy(GTK_WIDGET(window.get()));
    } else if (op == "fullscreen") {
      if (message.value("on", false)) {
        gtk_window_fullscreen(window.get());
      } else {
        gtk_window_unfullscreen(window.get());
      }
    } else if (op == "zoom") {
      const double factor = message.value("factor", 1.0);
      // A message without a factor resets the zoom to 1.0; zero or a negative factor leaves it as
      // it is.
      if (std::isfinite(factor) && factor > 0) webkit_web_view_set_zoom_level(view.get(), factor);
    }
  });
}

void on_test_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  guarded("a test report", [&] {
    std::printf("%s\n", message_text(result).c_str());
    // Standard output into a pipe is buffered in blocks; flushing lets a reader see each report as
    // it is posted.
    std::fflush(stdout);
  });
}

}  // namespace

void install_page_api(WebKitUserContentManager* content, const std::string& key,
                      const std::string& version, GtkWindow* window, WebKitWebView* view) {
  // Connected before the handler is registered, so that no message can arrive with nothing
  // listening. The connection takes over the released Services.
  g_signal_connect_data(
      content, "script-message-received::shell", G_CALLBACK(on_service),
      std::make_unique<Services>(window, view).release(),
      [](gpointer data, GClosure*) { delete static_cast<Services*>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler(content, "shell");
  add_page_script(content, PAGE_API_FILE,
                  {{"key", key},
                   {"version", version},
                   // Absolute, so that a <base> element in the page cannot send the commands
                   // elsewhere.
                   {"bridge", std::string(PAGE_ORIGIN) + std::string(host::BRIDGE_PATH)},
                   {"keyHeader", host::BRIDGE_KEY_HEADER},
                   {"lengthHeader", host::BRIDGE_LENGTH_HEADER},
                   {"closeEvent", CLOSE_EVENT},
                   {"ticketType", HANDOFF_TICKET_TYPE},
                   {"take", HANDOFF_FUNCTION},
                   {"heardAt", AUDIO_TIMING_FUNCTION},
                   {"site", site_record()}});
}

void request_close(WebKitWebView* view, GtkWindow* window) {
  const std::string script = "window.dispatchEvent(new Event(" + js_string(CLOSE_EVENT) + "))";
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Owned again from the first line, so it is freed on each path. The reference is weak
        // because the script runs asynchronously and the window may close meanwhile.
        std::unique_ptr<Weak<GtkWindow>> weak(static_cast<Weak<GtkWindow>*>(data));
        guarded("a close request", [&] {
          ErrorSlot error;
          Owned<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                           result, error.out()));
          const auto window = weak->get();
          // Only a script that failed to run closes the window here. When it ran, its value is
          // ignored: the page's decision comes separately, through on_service.
          if (error && window) gtk_widget_destroy(GTK_WIDGET(window.get()));
        });
      },
      std::make_unique<Weak<GtkWindow>>(window).release());
}

void install_test_seam(WebKitUserContentManager* content) {
  const char* path = std::getenv("SONAVELL_TEST_SCRIPT");
  if (path == nullptr || *path == '\0') return;
  std::ifstream file(path);
  std::stringstream source;
  source << file.rdbuf();
  g_signal_connect(content, "script-message-received::testReport", G_CALLBACK(on_test_report),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "testReport");
  // Document end comes after the document start at which the page API is installed, so the test
  // script finds the global in place.
  add_user_script(content, source.str(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
}

}  // namespace shell
