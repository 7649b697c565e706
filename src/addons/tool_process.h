// A tool run as a child process: argv only, never a shell; standard output and error are pipes
// (close-on-exec, so no other child inherits them). One loop waits on both, so a chatty tool
// never blocks on a full pipe, and a tool that shows no sign of life for the stall limit is
// given up. The child dies with the host.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "addons/output_tail.h"
#include "addons/stall_limit.h"
#include "files/descriptor.h"

namespace addons {

struct ProcessCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;
};

// The longest line of standard output a tool may write; its DONE records stay far below it.
inline constexpr std::size_t MAX_TOOL_LINE_BYTES = 16 << 20;
// How much of a tool's error output is kept for the user's message: its last part.
inline constexpr std::size_t KEPT_ERROR_OUTPUT_BYTES = 256 << 10;

inline constexpr std::string_view TOOL_STALLED = "The tool stopped answering";
inline constexpr std::string_view TOOL_LINE_TOO_LONG =
    "The tool wrote a line longer than 16 MB, which no tool answer needs";

// The process could not be started; the message is the system's error text.
class ToolStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The run ended without the tool's own end: waiting for it failed (the system's error text), it
// stayed silent for the stall limit, or it wrote a line longer than the protocol allows. The
// message stands for the user as it is; the child is killed when the ToolProcess goes.
class ToolRunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ChildInput { inherit, empty };

class ToolProcess {
 public:
  // Throws ToolStartError.
  ToolProcess(const ProcessCommand& command, ChildInput input,
              std::chrono::milliseconds stall_limit);
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;
  // A run abandoned before `finish` (a stall, or the host failed mid-run) kills and reaps its
  // child.
  ~ToolProcess();

  // Calls `on_line` for each line of standard output ("\n" ends a line, a "\r" before it is
  // dropped) until the output ends (or the tool has ended and all it wrote is read), a read
  // fails, or a line is not valid UTF-8. Throws ToolRunError.
  void read_lines(const std::function<void(std::string_view)>& on_line);

  // The last part of the rest of standard output, whatever its bytes. Throws ToolRunError.
  std::string read_output_tail();

  struct Exit {
    bool exited_with_zero;     // ended normally with status 0 (a signal is a failure)
    std::string error_output;  // raw bytes, the last part only; empty when reading it failed
  };
  // Closes the host's end of standard output, waits for this child, then takes the error output.
  // Throws ToolRunError.
  Exit finish();

 private:
  bool await(int wanted);
  void look_for_exit();
  std::size_t read_output(char* buffer, std::size_t size);
  bool read_error_output();

  pid_t pid_ = -1;  // until the child is reaped
  std::optional<int> exit_status_;
  files::Descriptor output_;
  files::Descriptor errors_;
  files::Descriptor exit_watch_;  // readable once the child has ended; none on old kernels
  std::chrono::milliseconds stall_limit_;
  std::chrono::steady_clock::time_point last_sign_of_life_;
  OutputTail error_output_{KEPT_ERROR_OUTPUT_BYTES};
  bool error_output_failed_ = false;
};

}  // namespace addons
