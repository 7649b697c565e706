/*
 * Drops the host's decoded audio at two signals of the view: a load that starts and a web process
 * that ends.
 */
#include "shell/page_decodings.h"

#include "files/decoded_audio.h"
#include "shell/gobject.h"

namespace shell {

void let_decodings_go_with_the_page(WebKitWebView* view) {
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     // The signal also fires at later stages of one load, when the new page may
                     // already have asked for audio of its own.
                     if (event == WEBKIT_LOAD_STARTED)
                       guarded("the page loading", files::drop_all_decoded_audio);
                   }),
                   nullptr);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
                     guarded("the page stopping", files::drop_all_decoded_audio);
                   }),
                   nullptr);
}

}  // namespace shell
