// Removing both add-ons from the add-on home.
#pragma once

#include <cstdint>
#include <filesystem>

namespace addons {

// The command `addons_remove`: deletes the add-on environments, downloads, the stems index and
// the install log from the add-on home, unless an AI tool is running; answers the bytes freed.
// Symbolic links among them are removed themselves, never followed. Clears both status caches.
std::uintmax_t addons_remove();

// The size of a file, or of every file below a folder, links not followed; 0 when the entry
// cannot be examined.
std::uintmax_t folder_size(const std::filesystem::path& path);

}  // namespace addons
