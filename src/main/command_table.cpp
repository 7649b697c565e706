// The program's commands, one row each, in the order of the command list.
#include "files/startup.h"
#include "main/dispatcher.h"
#include "stems/separation_commands.h"
#include "voice/voice_progress.h"

namespace host {

std::span<const CommandRow> command_table() {
  static const CommandRow rows[] = {
      command("startup_file", Runs::sync, files::startup_file),
      command("reveal_in_folder", Runs::sync, files::reveal_in_folder, {"path"}),
      raw_command("stems_separate", Runs::async, stems::stems_separate),
      command("stems_job", Runs::sync, stems::stems_job, {"id"}),
      command("stems_file", Runs::async, stems::stems_file, {"id", "stem"}),
      command("voice_progress", Runs::sync, voice::voice_progress),
  };
  return rows;
}

}  // namespace host
