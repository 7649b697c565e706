// When the web process that runs the editor page dies (out of memory, a crash), the window says
// so instead of showing a blank view, and offers to load the page again: its start-up then
// offers the last autosave back.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace shell {

inline constexpr const char* PAGE_STOPPED_TITLE = "The editor page stopped";
inline constexpr const char* RELOAD_BUTTON = "Reload with the last autosave";

// Watches `view` in `window`; `page_uri` is the page loaded again.
void offer_reload_when_page_stops(GtkWindow* window, WebKitWebView* view, std::string page_uri);

}  // namespace shell
