// A tool run as a child process: argv only, never a shell; standard output and error are pipes
// (close-on-exec, so no other child inherits them), the error output is drained by a thread of
// its own so that a chatty tool never blocks on a full pipe. The child dies with the host.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/descriptor.h"

namespace addons {

struct ProcessCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;
};

// The process could not be started; the message is the system's error text.
class ToolStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Waiting for the process failed; the message is the system's error text.
class ToolWaitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ChildInput { inherit, empty };

class ToolProcess {
 public:
  // Throws ToolStartError.
  ToolProcess(const ProcessCommand& command, ChildInput input);
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;
  // A run abandoned before `finish` (the host failed mid-run) kills and reaps its child.
  ~ToolProcess();

  // Calls `on_line` for each line of standard output ("\n" ends a line, a "\r" before it is
  // dropped) until the output ends, a read fails, or a line is not valid UTF-8.
  void read_lines(const std::function<void(std::string_view)>& on_line);

  // The rest of standard output, whatever its bytes.
  std::string read_all_output();

  struct Exit {
    bool exited_with_zero;     // ended normally with status 0 (a signal is a failure)
    std::string error_output;  // raw bytes; empty when the reader failed
  };
  // Closes the host's end of standard output, waits for this child, then takes the error output.
  // Throws ToolWaitError.
  Exit finish();

 private:
  void close_output();
  std::string take_error_output();

  pid_t pid_ = -1;
  files::Descriptor output_;
  std::thread error_reader_;
  std::string error_output_;
  bool error_reader_failed_ = false;
};

}  // namespace addons
