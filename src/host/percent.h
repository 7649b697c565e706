// Percent-coding as the bridge and file URLs use it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// Every "%" followed by two hexadecimal digits becomes that byte; everything else, a lone or
// malformed "%" included, stays as written. "+" stays "+".
std::string percent_decoded(std::string_view text);

// A "file://" URL of an absolute path: every byte but letters, digits, "/" and "-._~" is
// percent-encoded, so any name reaches the opener as one argument.
std::string file_uri(const std::filesystem::path& absolute_path);

}  // namespace host
