// Serves the embedded page and the command bridge under the page's own scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "host/bridge.h"
#include "shell/answer_handoff.h"

namespace shell {

inline constexpr const char* PAGE_SCHEME = "sonavell";
inline constexpr const char* PAGE_ORIGIN = "sonavell://app";

// The MIME type served for a page file, by its extension.
std::string_view mime_type_of(std::string_view path);

// Registers the scheme on `context`: page files from the embedded resources, a 404 for every
// other path, and bridge requests handed to `bridge`, their byte answers to `handoff` (both
// must outlive the context).
void serve_page(WebKitWebContext* context, const host::Bridge& bridge, AnswerHandoff& handoff);

}  // namespace shell
