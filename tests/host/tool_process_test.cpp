/*
 * Checks that a running tool does not outlive the host process that started it, and that a program
 * which cannot be started raises ToolStartError with the system's own message. For the first, the
 * test forks a host, the host starts a Python script and sends the script's process id back
 * through a pipe, then ends from inside the line callback. The test process reaps the host and
 * polls /proc until the tool is gone.
 */
#include "stems/tool_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "addon_test_support.h"
#include "stems/tool_protocol.h"

namespace {

using addon_test::eventually;
using addon_test::fixtures;

bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  if (!(stat >> pid_field >> name >> state)) return true;
  return state == "Z";  // dead, waiting for a parent that may never reap it
}

// A host that ends, normally or without any clean-up, takes its running tool along.
void expect_tool_dies_with_host(void (*end_host)(int)) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t host_pid = fork();
  ASSERT_GE(host_pid, 0);
  // Everything in this branch runs in the forked host and has to leave through an exit call, or
  // the child would carry on with the rest of the test run.
  if (host_pid == 0) {
    close(report[0]);
    stems::ToolProcess tool(
        {"/usr/bin/python3", {"-u", (fixtures / "report_pid_then_sleep.py").string()}},
        stems::ChildInput::inherit);
    tool.read_lines([&](std::string_view line) {
      const auto parsed = stems::parse_tool_line(line);
      if (parsed && parsed->kind == stems::LineKind::device) {
        const pid_t tool_pid = std::stoi(std::string(parsed->rest));
        (void)!write(report[1], &tool_pid, sizeof tool_pid);
        end_host(0);
      }
    });
    // Reached when the tool's output ends without a device line; the status check in the parent
    // then fails.
    _exit(1);
  }
  // While the parent held its own write end, the read below could not see end of file if the host
  // died without reporting.
  close(report[1]);
  pid_t tool_pid = 0;
  ASSERT_EQ(read(report[0], &tool_pid, sizeof tool_pid), static_cast<ssize_t>(sizeof tool_pid));
  close(report[0]);
  int status = 0;
  waitpid(host_pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The tool is the host's child, not this process's, so waitpid cannot be used on it.
  EXPECT_TRUE(eventually([&] { return process_gone(tool_pid); }));
}

TEST(ToolProcess, ToolDiesWithTheHost) {
  // _exit skips the atexit handlers and std::exit runs them, but neither unwinds the stack, so the
  // destructor of tool does not run in either case.
  expect_tool_dies_with_host(_exit);
  expect_tool_dies_with_host(std::exit);
}

TEST(ToolProcess, MissingProgramIsAStartFailure) {
  try {
    stems::ToolProcess tool({"/nonexistent/python", {}}, stems::ChildInput::inherit);
    FAIL() << "started";
  } catch (const stems::ToolStartError& error) {
    EXPECT_STREQ(error.what(), "No such file or directory");
  }
}

}  // namespace
