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
#include "shell/page_server.h"

namespace shell {
namespace {

constexpr const char* CLOSE_EVENT = "sonavell-close-requested";

// The page API. Captured built-ins keep it working whatever page code later replaces.
constexpr const char* PAGE_API_SCRIPT = R"JS((() => {
  const KEY = @KEY@, VERSION = @VERSION@, BRIDGE = @BRIDGE@, KEY_HEADER = @KEY_HEADER@;
  const LENGTH_HEADER = @LENGTH_HEADER@;
  const TICKET_TYPE = @TICKET_TYPE@, TAKE = @TAKE@, HEARD_AT = @HEARD_AT@;
  const SITE = Object.freeze(@SITE@);
  // The program's web-process extension hands byte answers over; only this script keeps it.
  const take = window[TAKE];
  delete window[TAKE];
  // When a captured frame was heard, from the same.
  const heardAt = window[HEARD_AT];
  delete window[HEARD_AT];
  const send = window.fetch.bind(window);
  const blankObject = Object.create.bind(Object, null);
  const encoder = new TextEncoder();
  const channel = window.webkit.messageHandlers.shell;
  const tell = (message) => channel.postMessage(JSON.stringify(message));
  const isBytes = (p) => p instanceof ArrayBuffer || ArrayBuffer.isView(p);

  async function invoke(command, payload, options) {
    // No prototype: no setter that page code puts on Object.prototype ever sees the key.
    const headers = blankObject();
    for (const [name, value] of Object.entries(options?.headers ?? {})) headers[name] = String(value);
    headers['Content-Type'] = isBytes(payload) ? 'application/octet-stream' : 'application/json';
    const body = isBytes(payload) ? payload : encoder.encode(JSON.stringify(payload ?? {}));
    // The host reads the body into one buffer of this size.
    headers[LENGTH_HEADER] = String(body.byteLength);
    headers[KEY_HEADER] = KEY;
    let response;
    try {
      response = await send(BRIDGE + encodeURIComponent(command), { method: 'POST', headers, body });
    } catch (error) {
      throw String(error);
    }
    if (!response.ok) throw await response.text();
    if (response.headers.get('Content-Type') === TICKET_TYPE) {
      if (typeof take !== 'function') throw 'Byte answers cannot reach this page';
      const ticket = await response.text();
      // `into`: typed arrays that the answer's bytes fill in turn, instead of a new buffer.
      return new Promise((resolve, reject) => take(ticket, resolve, reject, options?.into));
    }
    return response.json();
  }

  const closeListeners = [];
  window.addEventListener(@CLOSE_EVENT@, async () => {
    let cancelled = false;
    const event = Object.freeze({ preventDefault() { cancelled = true; } });
    for (const listener of closeListeners.slice()) {
      try {
        await listener(event);
      } catch (error) {
        console.error(error);
      }
    }
    if (!cancelled) tell({ op: 'destroy' });
  });

  const currentWindow = Object.freeze({
    onCloseRequested(handler) {
      closeListeners.push(handler);
      return Promise.resolve(() => {
        const at = closeListeners.indexOf(handler);
        if (at >= 0) closeListeners.splice(at, 1);
      });
    },
    destroy: async () => tell({ op: 'destroy' }),
    setFullscreen: async (on) => tell({ op: 'fullscreen', on: Boolean(on) }),
  });
  const currentWebview = Object.freeze({
    setZoom: async (factor) => tell({ op: 'zoom', factor: Number(factor) }),
  });

  Object.defineProperty(window, '__SHELL__', {
    value: Object.freeze({
      core: Object.freeze({ invoke }),
      window: Object.freeze({ getCurrent: () => currentWindow }),
      webview: Object.freeze({ getCurrent: () => currentWebview }),
      app: Object.freeze({ getVersion: async () => VERSION }),
      audio: Object.freeze({
        heardAt: (frame, rate) => (typeof heardAt === 'function' ? heardAt(Number(frame), Number(rate)) : null),
      }),
      site: SITE,
    }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
)JS";

void fill_in(std::string& text, const std::string& marker, const std::string& value) {
  text.replace(text.find(marker), marker.size(), value);
}

std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// The site's addresses for the page: the root its update file and manual page hang from, the
// donation page, the domain its messages name and the support e-mail.
std::string site_record() {
  const host::Site& site = host::site();
  return nlohmann::json{{"root", site.root},
                        {"donate", site.donate_url},
                        {"domain", site.domain},
                        {"supportEmail", site.support_email}}
      .dump();
}

struct Services {
  Services(GtkWindow* w, WebKitWebView* v) : window(w), view(v) {}
  Weak<GtkWindow> window;
  Weak<WebKitWebView> view;
};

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
      if (std::isfinite(factor) && factor > 0) webkit_web_view_set_zoom_level(view.get(), factor);
    }
  });
}

void on_test_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  guarded("a test report", [&] {
    std::printf("%s\n", message_text(result).c_str());
    std::fflush(stdout);
  });
}

void add_script(WebKitUserContentManager* content, const std::string& source,
                WebKitUserScriptInjectionTime when) {
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

void install_page_api(WebKitUserContentManager* content, const std::string& key,
                      const std::string& version, GtkWindow* window, WebKitWebView* view) {
  g_signal_connect_data(
      content, "script-message-received::shell", G_CALLBACK(on_service),
      std::make_unique<Services>(window, view).release(),
      [](gpointer data, GClosure*) { delete static_cast<Services*>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler(content, "shell");
  std::string source = PAGE_API_SCRIPT;
  fill_in(source, "@KEY@", js_string(key));
  fill_in(source, "@VERSION@", js_string(version));
  // Absolute, so that a <base> element in the page cannot send the commands elsewhere.
  fill_in(source, "@BRIDGE@", js_string(std::string(PAGE_ORIGIN) + std::string(host::BRIDGE_PATH)));
  fill_in(source, "@KEY_HEADER@", js_string(host::BRIDGE_KEY_HEADER));
  fill_in(source, "@LENGTH_HEADER@", js_string(host::BRIDGE_LENGTH_HEADER));
  fill_in(source, "@CLOSE_EVENT@", js_string(CLOSE_EVENT));
  fill_in(source, "@TICKET_TYPE@", js_string(HANDOFF_TICKET_TYPE));
  fill_in(source, "@TAKE@", js_string(HANDOFF_FUNCTION));
  fill_in(source, "@HEARD_AT@", js_string(AUDIO_TIMING_FUNCTION));
  fill_in(source, "@SITE@", site_record());
  add_script(content, source, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
}

void request_close(WebKitWebView* view, GtkWindow* window) {
  const std::string script = "window.dispatchEvent(new Event(" + js_string(CLOSE_EVENT) + "))";
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Weak<GtkWindow>> weak(static_cast<Weak<GtkWindow>*>(data));
        guarded("a close request", [&] {
          ErrorSlot error;
          Owned<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                           result, error.out()));
          const auto window = weak->get();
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
  add_script(content, source.str(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
}

}  // namespace shell
