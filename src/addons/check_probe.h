// The `--check` status probe of an add-on's script.
#pragma once

#include <filesystem>
#include <string>

#include "host/command.h"

namespace addons {

struct CheckProbe {
  std::string last_line;   // the last line of standard output, not trimmed
  std::string error_tail;  // the last 300 characters of the error output
  host::Json report;       // the last line parsed; discarded when it is not JSON

  // A JSON object whose "ok" is the value true.
  bool ready() const;
};

// Runs `python script --check` with an empty standard input and collects the last part of both
// outputs; the exit status does not matter. Throws ToolStartError or ToolRunError.
CheckProbe run_check_probe(const std::filesystem::path& python,
                           const std::filesystem::path& script);

}  // namespace addons
