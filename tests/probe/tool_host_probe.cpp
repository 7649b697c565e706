// A host in a process of its own that runs one tool and then ends, for the test that the tool
// dies with it. A process forked from the test program would carry copies of that program's
// worker threads and locks, which std::exit's destructors then wait for in vain.
//   tool_host_probe exit|_exit SCRIPT   prints the tool's process id, then ends with status 0
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "addons/tool_process.h"
#include "addons/tool_protocol.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string ending = argv[1];
  addons::ToolProcess tool({"/usr/bin/python3", {"-u", argv[2]}}, addons::ChildInput::inherit,
                           addons::tool_stall_limit());
  tool.read_lines([&](std::string_view line) {
    const auto parsed = addons::parse_tool_line(line);
    if (!parsed || parsed->kind != addons::LineKind::device) return;
    std::printf("%s\n", std::string(parsed->rest).c_str());
    std::fflush(stdout);
    if (ending == "exit") std::exit(0);
    ::_exit(0);
  });
  return 1;
}
