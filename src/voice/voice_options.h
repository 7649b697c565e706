// How the voice-tool commands read their request headers and choose where their results go.
// A value that does not parse, or a number that is not finite, takes the default.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/command.h"

namespace voice {

// A signed 32-bit integer with an optional sign.
int integer_header(const host::Request& request, std::string_view name, int fallback);

// A finite decimal number.
double number_header(const host::Request& request, std::string_view name, double fallback);

// The text of the header, or the fallback when it is absent.
std::string text_header(const host::Request& request, std::string_view name,
                        std::string_view fallback);

// An integer taken modulo 12 into 0..11 (so -1 is 11); default 0.
int key_header(const host::Request& request);

// The `folder` header when it names an existing folder inside the stems root (as sent, not in
// its canonical form), else the stems root joined with `default_folder`; created with its
// parents. Fails with the system's error text when it cannot be made.
std::filesystem::path output_folder(const host::Request& request, std::string_view default_folder);

}  // namespace voice
