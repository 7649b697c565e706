#include "addons/tool_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/addon_test_support.h"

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
void expect_tool_dies_with_host(const char* ending) {
  int report[2];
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
  EXPECT_TRUE(eventually([&] { return process_gone(tool_pid); })) << ending;
}

TEST(ToolProcess, ToolDiesWithTheHost) {
  expect_tool_dies_with_host("_exit");
  expect_tool_dies_with_host("exit");
}

TEST(ToolProcess, MissingProgramIsAStartFailure) {
  try {
    addons::ToolProcess tool({"/nonexistent/python", {}}, addons::ChildInput::inherit);
    FAIL() << "started";
  } catch (const addons::ToolStartError& error) {
    EXPECT_STREQ(error.what(), "No such file or directory");
  }
}

}  // namespace
