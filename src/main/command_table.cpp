// The program's commands, one row each, in the order of the command list.
#include "files/startup.h"
#include "main/dispatcher.h"

namespace host {

std::span<const CommandRow> command_table() {
  static const CommandRow rows[] = {
      command("startup_file", Runs::sync, files::startup_file),
      command("reveal_in_folder", Runs::sync, files::reveal_in_folder, {"path"}),
  };
  return rows;
}

}  // namespace host
