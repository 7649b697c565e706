// Text from disk, tools and the system made safe to put into JSON.
#pragma once

#include <string>
#include <string_view>

namespace host {

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The bytes read as UTF-8 with every ill-formed sequence replaced by U+FFFD (maximal subparts,
// as the Unicode standard recommends).
std::string lossy_utf8(std::string_view bytes);

}  // namespace host
