// Showing an item selected in the desktop's file manager.
#pragma once

#include <string>

namespace shell {

// Asks the file manager's bus service to show the item (a file URI) and returns at once; when
// the service answers with an error, the folder (a URI) opens with its default handler instead.
// When neither a service nor a handler is there, throws CommandError with the system's reason.
// Runs on the main thread.
void show_in_file_manager(const std::string& item, const std::string& folder);

}  // namespace shell
