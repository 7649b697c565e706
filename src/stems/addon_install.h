// Installing and removing the add-ons from the page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "main/command.h"

namespace stems {

// The command `addons_install`: runs the installer of the kind ("stems" or "voice") from the
// resource folder in a terminal window, not waited for. Clears the stems status cache.
void addons_install(const std::string& kind);

// The command `addons_remove`: deletes the add-on environments, downloads, the stems index and
// the install log from the add-on home, unless an AI tool is running; answers the bytes freed.
// Symbolic links among them are removed themselves, never followed.
std::uintmax_t addons_remove();

// The size of a file, or of every file below a folder, links not followed; 0 when the entry
// cannot be examined.
std::uintmax_t folder_size(const std::filesystem::path& path);

}  // namespace stems
