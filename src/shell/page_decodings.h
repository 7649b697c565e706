// The audio the host decodes for the page belongs to the page that asked for it: when the page
// loads again or its process ends, the host lets all of it go instead of holding it until quit.
#pragma once

#include <webkit2/webkit2.h>

namespace shell {

void let_decodings_go_with_the_page(WebKitWebView* view);

}  // namespace shell
