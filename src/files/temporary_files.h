// The temporary files the host has made and still owns. Ending the process skips every
// destructor, so the exit path removes what is recorded here instead: no half-written save,
// copy or tool input outlives the program.
#pragma once

#include <filesystem>
#include <string_view>

#include "files/descriptor.h"

namespace files {

struct Temporary {
  Descriptor file;
  std::filesystem::path path;
};

// Creates "corvessa-", `kind` (none, or lower-case letters and digits ending in "-"), 16 random
// hexadecimal digits and `suffix` in `folder`, exclusively and readable by the user alone, and
// records it. Stale temporaries of that suffix in the folder, left by a host that was killed,
// go first. Throws std::system_error.
Temporary create_temporary(const std::filesystem::path& folder, std::string_view kind,
                           std::string_view suffix);

// The file was renamed away: its old name is no longer ours.
void forget_temporary(const std::filesystem::path& path);

// Removes the file and its record.
void remove_temporary(const std::filesystem::path& path);

// Removes every recorded file and keeps the record locked, so that no new one is made before
// the process ends. The exit path calls it last.
void remove_temporaries_for_exit();

}  // namespace files
