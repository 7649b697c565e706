// Opening a web address or a file with the desktop's default handler, and telling the user when
// that did nothing: no handler is set up, or its program ended at once with a failure (a browser
// that refuses to start, say), which the desktop's own launch call reports as success.
#pragma once

#include <string>

namespace shell {

// Waits a moment for the handler's program on the calling thread, which must not be the main
// thread; throws host::CommandError "Could not open the link: …".
void open_with_handler(const std::string& uri);

}  // namespace shell
