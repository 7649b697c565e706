// Reading one file for the page: songs as bytes, whole or a part, small files as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/command.h"

namespace files {

// The most bytes one part may hold, and the highest offset a part may start from (the page's
// largest exact whole number).
constexpr std::size_t MOST_PART_BYTES = 1 << 20;
constexpr std::uint64_t HIGHEST_PART_OFFSET = (std::uint64_t{1} << 53) - 1;

// The file's bytes, links followed; fails with "Could not read {path}: {system text}". Given
// `offset` and `length` (JSON whole numbers), only the bytes from `offset` on, at most `length`
// of them, fewer where the file ends first: a loop chunk is found without reading the audio
// before it. Only one of them, or any other value, fails with "Could not read {path}: offset
// {offset} and length {length} do not name a part of a file (…)".
host::Bytes read_file(const std::string& path, const std::optional<host::Json>& offset = {},
                      const std::optional<host::Json>& length = {});

// The file as text; a file that is not valid UTF-8 fails like an unreadable one. A leading
// byte-order mark is kept.
host::Json read_text(const std::string& path);

}  // namespace files
