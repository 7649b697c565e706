/*
 * Runs real Python fixtures through the process wrapper and checks how a run ends. A caller
 * constructs the tool, reads its lines until standard output closes, then calls `finish` for the
 * exit state and the kept error output; `run_tool_process` does this in one call. The tests cover
 * failed starts, silence, overlong lines, large error output and leftover processes. Where a
 * process has to be gone, its id or a unique argument is looked up in the system.
 */
#include "addons/tool_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "addons/tool_protocol.h"
#include "support/addon_test_support.h"

namespace {

using addon_test::eventually;
using addon_test::fixtures;
using std::chrono::milliseconds;

// The fixture tool `name` with its arguments, run by the system's Python.
addons::ProcessCommand python_tool(const char* name, std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), {"-u", (fixtures / name).string()});
  return {"/usr/bin/python3", std::move(arguments)};
}

// The process id that a fixture reported as its device.
struct DeviceLine {
  std::string value;
  void operator()(std::string_view line) {
    const auto parsed = addons::parse_tool_line(line);
    if (parsed && parsed->kind == addons::LineKind::device) value = parsed->rest;
  }
};

// Reads the first three fields of the process's stat entry, the third being its state. No entry
// means that the process has ended and been reaped.
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  if (!(stat >> pid_field >> name >> state)) return true;
  return state == "Z";  // dead, waiting for a parent that may never reap it
}

// A host that ends, normally or without any clean-up, takes its running tool along.
void expect_tool_dies_with_host(const char* ending) {
  int report[2];
  // Close-on-exec keeps the pipe's own descriptors out of the probe. The copy made as its standard
  // output stays open there.
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
  const std::string probe = std::string(BUILD_DIR) + "/tests/tool_host_probe";
  const std::string script = (fixtures / "report_pid_then_sleep.py").string();
  char* const argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(ending),
                        const_cast<char*>(script.c_str()), nullptr};
  pid_t host_pid = 0;
  const int spawned = posix_spawn(&host_pid, probe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to be closed, or the read loop below would wait for an end of file
  // that cannot come.
  close(report[1]);
  ASSERT_EQ(spawned, 0);
  std::string output;
  char buffer[64];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) output.append(buffer, got);
  close(report[0]);
  int status = 0;
  waitpid(host_pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending;
  const pid_t tool_pid = std::stoi(output);
  // The tool's death follows the host's with a delay, so it is polled for.
  EXPECT_TRUE(eventually([&] { return process_gone(tool_pid); })) << ending;
}

TEST(ToolProcess, ToolDiesWithTheHost) {
  expect_tool_dies_with_host("_exit");
  expect_tool_dies_with_host("exit");
}

// The failure comes from the constructor, with the system's own text, and not later from reading
// or finishing.
TEST(ToolProcess, MissingProgramIsAStartFailure) {
  try {
    addons::ToolProcess tool({"/nonexistent/python", {}}, addons::ChildInput::inherit,
                             std::chrono::seconds(10));
    FAIL() << "started";
  } catch (const addons::ToolStartError& error) {
    EXPECT_STREQ(error.what(), "No such file or directory");
  }
}

// The limit holds in both phases. With its output open the silent tool stalls `read_lines`. With
// `--close-output` that call returns at once and `finish` is the one that gives up.
TEST(ToolProcess, AToolSilentForTheStallLimitIsGivenUpAndKilled) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } cases[] = {
      {"while its output is read", {}},
      {"while it is waited for", {"--close-output"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Names this run's process, however far it got before the limit.
    const std::string token = "stall-" + std::to_string(getpid()) + "-" + c.what;
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(token);
    std::optional<std::string> failure;
    try {
      addons::ToolProcess tool(python_tool("report_pid_then_sleep.py", arguments),
                               addons::ChildInput::inherit, milliseconds(300));
      tool.read_lines([](std::string_view) {});
      tool.finish();
    } catch (const addons::ToolRunError& error) {
      failure = error.what();
    }
    EXPECT_EQ(failure, addons::TOOL_STALLED);
    // The tool object was destroyed when the exception left the block, so by now its process has
    // to be gone.
    EXPECT_FALSE(addon_test::process_running_with(token));
  }
}

// Output on either stream starts the stall limit again. If standard output alone counted, this run
// would be given up after two of its four seconds.
TEST(ToolProcess, ErrorOutputIsASignOfLife) {
  // Four seconds without a line of standard output, against a limit of two.
  addons::ToolProcess tool(python_tool("heartbeat_on_stderr.py", {"--silence", "4"}),
                           addons::ChildInput::inherit, milliseconds(2000));
  std::vector<std::string> lines;
  tool.read_lines([&](std::string_view line) { lines.emplace_back(line); });
  const addons::ToolProcess::Exit exit = tool.finish();
  EXPECT_EQ(lines, std::vector<std::string>{"DONE {}"});
  EXPECT_TRUE(exit.exited_with_zero);
  EXPECT_TRUE(exit.error_output.ends_with("still working\n"));
}

TEST(ToolProcess, OnlyTheLastPartOfTheErrorOutputIsKept) {
  // Nine megabytes of error output, in lines of two-byte characters.
  const addons::ToolRun run = addons::run_tool_process(
      python_tool("numbered_stderr.py", {"--lines", "100000"}), [](const addons::ToolLine&) {});
  EXPECT_FALSE(run.exited_with_zero);
  EXPECT_LE(run.error_output.size(), addons::KEPT_ERROR_OUTPUT_BYTES);
  // A cut inside a two-byte character drops its second half, so at most one byte of the limit
  // stays unused.
  EXPECT_GE(run.error_output.size(), addons::KEPT_ERROR_OUTPUT_BYTES - 1);
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "\u00e9";
  // The message is the last five lines, 99995 to 99999, without a final line break.
  std::string last_five;
  for (int n = 99995; n < 100000; ++n) {
    if (!last_five.empty()) last_five += '\n';
    last_five += "line " + std::to_string(n) + " " + accents;
  }
  EXPECT_EQ(run.failure_message("fixed"), last_five);
}

// The limit itself is still allowed. A longer line ends the run whether or not its line break
// arrives, so a tool that sends no break cannot fill the host's memory.
TEST(ToolProcess, LinesUpToTheLimitArriveLongerOnesEndTheRun) {
  const std::string longest = std::to_string(addons::MAX_TOOL_LINE_BYTES);
  const std::string too_long = std::to_string(addons::MAX_TOOL_LINE_BYTES + 1);
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    bool arrives;
  } cases[] = {
      {"the longest line", {"--bytes", longest, "--end", "newline"}, true},
      {"one byte more", {"--bytes", too_long, "--end", "newline"}, false},
      {"one byte more and no line break", {"--bytes", too_long, "--end", "none"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> rests;
    std::optional<std::string> failure;
    try {
      addons::run_tool_process(
          python_tool("long_line.py", c.arguments),
          [&](const addons::ToolLine& line) { rests.emplace_back(line.rest); });
    } catch (const addons::ToolRunError& error) {
      failure = error.what();
    }
    if (c.arrives) {
      EXPECT_EQ(failure, std::nullopt);
      // The rest is "0.5" although the line is as long as the limit allows.
      EXPECT_EQ(rests, std::vector<std::string>{"0.5"});
    } else {
      EXPECT_EQ(failure, addons::TOOL_LINE_TOO_LONG);
      EXPECT_TRUE(rests.empty());
    }
  }
}

// The helper inherits the error output and keeps it open after the tool has ended. `finish`
// therefore cannot wait for the end of that stream, but it still returns what the tool wrote
// there.
TEST(ToolProcess, AProcessTheToolLeavesBehindDoesNotHoldTheRun) {
  addons::ToolProcess tool(python_tool("leaves_helper.py"), addons::ChildInput::inherit,
                           std::chrono::minutes(10));
  DeviceLine helper;
  tool.read_lines(std::ref(helper));
  const addons::ToolProcess::Exit exit = tool.finish();
  ASSERT_FALSE(helper.value.empty());
  const pid_t helper_pid = std::stoi(helper.value);
  // Checked before the kill: if the helper had already ended, the test would prove nothing.
  EXPECT_FALSE(process_gone(helper_pid)) << "the helper still holds the error output";
  kill(helper_pid, SIGKILL);
  EXPECT_TRUE(exit.exited_with_zero);
  EXPECT_EQ(exit.error_output, "bye\n");
}

}  // namespace
