// The page API global: a user script run at document start in the page, and the window and
// web-view services its calls reach.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace shell {

// Installs the frozen global `__SHELL__` with the run's bridge key and the program's version,
// and connects its window services to `window` and `view`.
void install_page_api(WebKitUserContentManager* content, const std::string& key,
                      const std::string& version, GtkWindow* window, WebKitWebView* view);

// Hands a close request to the page's listeners; the page destroys the window unless one of
// them cancels. When the page cannot be asked, the window is destroyed.
void request_close(WebKitWebView* view, GtkWindow* window);

// With SONAVELL_TEST_SCRIPT naming a script file, injects it after the page API and prints
// every message it posts to "testReport" as one line on standard output. Inert otherwise.
void install_test_seam(WebKitUserContentManager* content);

}  // namespace shell
