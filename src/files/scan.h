// Listing every audio file below a music folder without reading any of them.
#pragma once

#include <string>

#include "host/command.h"

namespace files {

// Every audio file below an existing folder (links followed for the folder itself); fails with
// "Folder not found: {path}".
host::Json scan_folder(const std::string& path);

}  // namespace files
