// The temporary files the host has made and still owns. Ending the process skips every
// destructor, so the exit path removes what is recorded here instead: no half-written save,
// copy or tool input outlives the program.
#pragma once

#include <filesystem>
#include <string>

#include "files/descriptor.h"

namespace files {

// Creates a new file from `pattern` (mkostemps: a folder, "corvessa-" and an optional kind
// ending in "-", then "XXXXXX" followed by `suffix_length` more characters), exclusively and
// readable by the user alone, fills in the name it got and records it. Stale temporaries of the
// same suffix in that folder, left by a host that was killed, go first. Throws
// std::system_error.
Descriptor create_temporary(std::string& pattern, int suffix_length = 0);

// The file was renamed away: its old name is no longer ours.
void forget_temporary(const std::filesystem::path& path);

// Removes the file and its record.
void remove_temporary(const std::filesystem::path& path);

// Removes every recorded file and keeps the record locked, so that no new one is made before
// the process ends. The exit path calls it last.
void remove_temporaries_for_exit();

}  // namespace files
