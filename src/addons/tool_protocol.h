// The line protocol the add-on tools speak on standard output, and how a failed run becomes one
// message for the user.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "addons/tool_process.h"

namespace addons {

enum class LineKind { progress, device, done, error };

struct ToolLine {
  LineKind kind;
  std::string_view rest;  // what follows the prefix, untrimmed
};

// The line trimmed of Unicode white space at both ends, matched against "PROGRESS ", "DEVICE ",
// "DONE " and "ERROR " (byte for byte); none for every other line.
std::optional<ToolLine> parse_tool_line(std::string_view line);

// A decimal number (optional sign, digits, optional fraction and exponent, or the words for
// infinity and not-a-number); none when the text is anything else, blanks included.
std::optional<double> parse_decimal(std::string_view text);

// An ERROR line's message: the decoded text when the rest is a JSON string, else the rest.
std::string error_message(std::string_view rest);

struct ToolRun {
  bool exited_with_zero = false;
  std::optional<std::string> last_error;  // the last ERROR line's message
  std::string error_output;               // valid UTF-8; empty when it was not

  // The last ERROR message, else the last five lines of the error output, else `fixed_text`.
  std::string failure_message(std::string_view fixed_text) const;
};

// Runs the command to its end, handing each protocol line to `on_line` (ERROR lines too, after
// they are remembered). Throws ToolStartError and ToolRunError.
ToolRun run_tool_process(const ProcessCommand& command,
                         const std::function<void(const ToolLine&)>& on_line);

}  // namespace addons
