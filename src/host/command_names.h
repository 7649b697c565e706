// The page's 32 command names, and the host's own few beside them, and where each runs: inside
// the dispatcher on the thread that delivers the request (sync), or as a task of the asynchronous
// runtime (async). The command table's rows take their mode from here, so a row cannot name a
// command the host does not have.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace host {

enum class Runs { sync, async };

struct CommandName {
  std::string_view name;
  Runs runs;
};

std::span<const CommandName> command_names();

// The mode of the command with exactly this name (case matters), or none.
std::optional<Runs> command_mode(std::string_view name);

}  // namespace host
