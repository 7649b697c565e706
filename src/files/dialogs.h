// The native folder, open and save dialogs; each answers the chosen path, or null when the user
// cancels. None of them fails. `kind` names what is chosen ("projects", "exports", "music",
// "songs", "voices"): each kind opens in the folder last used for it, else in `project_folder`
// when the page gives one, else in the music folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/command.h"

namespace files {

// Titled "Choose a music folder" unless the page gives its own title.
host::Json pick_folder(const std::optional<std::string>& title,
                       const std::optional<std::string>& kind,
                       const std::optional<std::string>& project_folder);

host::Json pick_open_file(const std::string& filter_name,
                          const std::vector<std::string>& extensions,
                          const std::optional<std::string>& kind,
                          const std::optional<std::string>& project_folder);

// Several files at once (the host's own command beside the 32): a list of the chosen paths that
// can be written as text, empty when the user cancels.
host::Json pick_open_files(const std::string& filter_name,
                           const std::vector<std::string>& extensions,
                           const std::optional<std::string>& kind,
                           const std::optional<std::string>& project_folder);

// The dialog starts with `suggested` as the file name; nothing is written.
host::Json pick_save_path(const std::string& suggested, const std::string& filter_name,
                          const std::vector<std::string>& extensions,
                          const std::optional<std::string>& kind,
                          const std::optional<std::string>& project_folder);

}  // namespace files
