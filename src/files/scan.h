// Listing every audio file below a music folder without reading any of them.
#pragma once

#include <string>

#include "main/command.h"

namespace files {

// The walk behind scan_folder: appends a ScanEntry {path, rel, name, size, modified} for every
// audio file below `folder`, depth first in the order the system lists entries. Hidden names
// are skipped and links are never followed, so it cannot loop; it never fails.
void scan_audio_files(const std::string& folder, const std::string& prefix, host::Json& list);

// Every audio file below an existing folder (links followed for the folder itself); fails with
// "Folder not found: {path}".
host::Json scan_folder(const std::string& path);

}  // namespace files
