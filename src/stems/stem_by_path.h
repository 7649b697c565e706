// Reading a generated audio file by its path for the page, from nowhere but the stems root.
#pragma once

#include <string>

#include "host/command.h"

namespace stems {

// The command `stem_by_path`: the bytes of a WAV or MP3 file (any letter case) whose real path
// lies inside the real stems root. A path that no longer names a file is looked for again under
// the stems root by its last two pieces (a folder and a file name). Fails with "no stems folder",
// "stem not found" or the system's text of the read.
host::Bytes stem_by_path(const std::string& path);

}  // namespace stems
