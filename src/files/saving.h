// Writing the page's bytes to disk, what is known about a file, and copying a song into a
// folder without overwriting anything.
#pragma once

#include <string>

#include "host/command.h"

namespace files {

// Raw body: the bytes; header `path`. Missing folders are made; the file is replaced whole
// (old contents or new, never a mixture). Answers null.
host::Json save_file(const host::Request& request);

// The host's own command beside the page's 32: a file the page sends in pieces, so that neither
// side holds all of it at once. Raw body: the next piece; headers `path`, `offset` (the bytes
// sent before this piece) and `last` ("1" on the last piece, which puts the file in place, as
// save_file does). A piece at offset 0 starts the file afresh; a piece whose offset is not what
// has been written, or any failure, ends the save: what was written is removed and the target
// stays as it was. `cancel` "1" drops the save. Answers null.
host::Json save_file_piece(const host::Request& request);

// {size, modified} of a regular file (links followed), else null.
host::Json file_info(const std::string& path);

// Copies `from` into `dir` under its own name, or "stem (n).ext" when another file of that name
// is there; a file of the same name and size counts as the copy already made. Answers the name.
host::Json copy_into(const std::string& from, const std::string& dir);

}  // namespace files
