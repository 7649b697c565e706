// The names the program and its web-process extension share for handing byte answers over.
#pragma once

namespace shell {

// The content type of a bridge response whose body is a ticket for a byte answer.
inline constexpr const char* HANDOFF_TICKET_TYPE = "application/vnd.sonavell.bytes-ticket";
// The page-global function the extension defines and the page API takes for itself.
inline constexpr const char* HANDOFF_FUNCTION = "__sonavellTakeBytes";
// The message asking for a ticket's bytes, and the reply that carries them.
inline constexpr const char* HANDOFF_TAKE = "take-bytes";
inline constexpr const char* HANDOFF_BYTES = "bytes";
// The folder beside the program (in the build tree) that holds the extension.
inline constexpr const char* WEB_EXTENSIONS_FOLDER = "web-extensions";

}  // namespace shell
