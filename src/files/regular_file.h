// Opening and reading files that must be regular ones: a named pipe, a socket or a device (or
// a link to one) in a user's folder is refused at once instead of blocking a worker or being
// read for ever.
#pragma once

#include <sys/stat.h>

#include <string>
#include <system_error>

#include "files/descriptor.h"
#include "host/command.h"

namespace files {

// The error of a path that names something other than a regular file or a folder.
std::error_code not_a_regular_file();

struct RegularFile {
  Descriptor file;
  struct stat info;  // of what was opened
};

// Opens `path` for reading, links followed, without blocking; a folder fails with EISDIR and
// anything else that is not a regular file with not_a_regular_file(). Throws std::system_error.
RegularFile open_regular_file(const std::string& path);

// The whole of a regular file. Throws std::system_error; nothing read so far is kept.
host::Bytes read_regular_file(const std::string& path);

}  // namespace files
