// The program's commands and the bridge's command handler over them.
#pragma once

#include <span>

#include "host/dispatcher.h"

namespace program {

// The program's commands.
std::span<const host::CommandRow> command_table();

// The command handler of the bridge: dispatch over the program's commands.
bool dispatch_command(host::Request request, host::Responder respond);

}  // namespace program
