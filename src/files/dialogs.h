// The native folder, open and save dialogs; each answers the chosen path, or null when the user
// cancels. None of them fails.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/command.h"

namespace files {

// Titled "Choose a music folder" unless the page gives its own title.
host::Json pick_folder(const std::optional<std::string>& title);

host::Json pick_open_file(const std::string& filter_name,
                          const std::vector<std::string>& extensions);

// The dialog starts with `suggested` as the file name; nothing is written.
host::Json pick_save_path(const std::string& suggested, const std::string& filter_name,
                          const std::vector<std::string>& extensions);

}  // namespace files
