// Percent-decoding as the bridge and file URLs use it.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Every "%" followed by two hexadecimal digits becomes that byte; everything else, a lone or
// malformed "%" included, stays as written. "+" stays "+".
std::string percent_decoded(std::string_view text);

}  // namespace host
