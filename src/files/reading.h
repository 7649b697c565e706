// Reading one file whole for the page: songs as bytes, small files as text.
#pragma once

#include <string>

#include "host/command.h"

namespace files {

// The file's bytes, links followed; fails with "Could not read {path}: {system text}".
host::Bytes read_file(const std::string& path);

// The file as text; a file that is not valid UTF-8 fails like an unreadable one. A leading
// byte-order mark is kept.
host::Json read_text(const std::string& path);

}  // namespace files
