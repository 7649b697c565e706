// Opening and reading files that must be regular ones: a named pipe, a socket or a device (or
// a link to one) in a user's folder is refused at once instead of blocking a worker or being
// read for ever.
#pragma once

#include <sys/stat.h>

#include <cstdint>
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

// Up to `length` bytes of a regular file from `offset`: fewer where the file ends first, none
// from its end on. Throws std::system_error.
host::Bytes read_regular_file_part(const std::string& path, std::uint64_t offset,
                                   std::size_t length);

}  // namespace files
