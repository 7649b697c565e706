/*
 * Shows a modal dialog over the window when the web process ends by itself, then closes the window
 * or loads the page again, by the user's choice. The handler returns once the dialog is shown; the
 * choice arrives later as the dialog's response. A Watch lasts as long as the signal connection,
 * while each dialog has an Answer of its own.
 */
#include "shell/page_stopped.h"

#include <memory>

#include "shell/gobject.h"

namespace shell {
namespace {

struct Watch {
  GtkWindow* window;
  std::string page_uri;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  // Only the memory limit has its own text; any other reason passed here reads as an unexpected
  // stop.
  return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
             ? "It ran out of memory. Your unsaved changes up to the last autosave can be "
               "recovered when it loads again."
             : "It stopped unexpectedly. Your unsaved changes up to the last autosave can be "
               "recovered when it loads again.";
}

struct Answer {
  GtkWindow* window;
  WebKitWebView* view;
  std::string page_uri;
};

void answered(GtkDialog* dialog, int response, gpointer data) {
  guarded("the page stopped", [&] {
    // Owned first, so that it is freed whichever way the response goes.
    const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    // A GTK dialog stays open after its response until it is destroyed.
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // Only the close button closes the window. Dismissing the dialog, with Escape for instance,
    // gives a different response and so reloads the page.
    if (response == GTK_RESPONSE_CLOSE)
      gtk_widget_destroy(GTK_WIDGET(answer->window));
    else
      webkit_web_view_load_uri(answer->view, answer->page_uri.c_str());
  });
}

void terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  guarded("the page stopped", [&] {
    const auto& watch = *static_cast<Watch*>(data);
    // The program asked for the end itself: nothing to offer.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    GtkWidget* dialog = gtk_message_dialog_new(watch.window, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                               GTK_BUTTONS_NONE, "%s", PAGE_STOPPED_TITLE);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason_text(reason));
    gtk_window_set_title(GTK_WINDOW(dialog), PAGE_STOPPED_TITLE);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Close Sonavell", GTK_RESPONSE_CLOSE, RELOAD_BUTTON,
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    auto answer = std::make_unique<Answer>(Answer{watch.window, view, watch.page_uri});
    // The Answer is deleted in `answered`, which runs once per dialog because it destroys it.
    g_signal_connect(dialog, "response", G_CALLBACK(answered), answer.release());
    gtk_widget_show_all(dialog);
  });
}

}  // namespace

void offer_reload_when_page_stops(GtkWindow* window, WebKitWebView* view, std::string page_uri) {
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(terminated),
      std::make_unique<Watch>(Watch{window, std::move(page_uri)}).release(),
      [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags{});
}

}  // namespace shell
