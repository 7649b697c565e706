#pragma once

#include <string>

#include "host/command.h"

namespace stems {

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits.
std::string sha1_hex(const host::Bytes& bytes);

}  // namespace stems
