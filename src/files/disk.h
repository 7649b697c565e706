// Small facts about files on disk that several commands state the same way.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace files {

// The system takes paths as C strings, which end at the first NUL: a path holding one would
// name another file ("x.txt\0.wav" names x.txt). Such a path fails with the command's
// failure text, `failure_prefix` and the path with its NULs shown as "␀", followed by
// ": the path holds a NUL character".
void refuse_nul(std::string_view path, const std::string& failure_prefix);
inline bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// The system's text for an error number, as the user sees it after "Could not …: ".
std::string error_text(int error_number);

// Modification time in whole milliseconds since 1970; 0 for earlier times.
std::int64_t modified_ms(const struct stat& info);

// The part of a name after its last "."; empty when there is none or the only "." comes first.
std::string_view extension_of(std::string_view name);

// The name without its extension and its dot.
std::string_view stem_of(std::string_view name);

}  // namespace files
