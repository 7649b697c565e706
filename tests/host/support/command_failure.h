// What a command call failed with, as a string a test can compare.
#pragma once

#include <string>

#include "host/command.h"

namespace host_test {

// The message of the CommandError that the call throws, or "<no failure>".
template <typename Call>
std::string failure_of(Call call) {
  try {
    call();
  } catch (const host::CommandError& error) {
    return error.what();
  }
  return "<no failure>";
}

}  // namespace host_test
