// The text files shipped in the program's resource folder, and nothing else from there.
#pragma once

#include <string>

#include "host/command.h"

namespace files {

// The whole text of "lame.min.js", "LICENSE.txt" or "THIRD-PARTY-NOTICES.txt" (names compared
// exactly). Fails with "not a shipped file" for any other name, with the platform's message
// when the resource folder is unknown, and with "{name}: {system text}" when the file cannot
// be read or is not valid UTF-8.
host::Json resource_text(const std::string& name);

}  // namespace files
