// The program's commands, one row each, in the order of the command list.
#include "files/dialogs.h"
#include "files/reading.h"
#include "files/saving.h"
#include "files/scan.h"
#include "files/startup.h"
#include "main/dispatcher.h"
#include "stems/separation_commands.h"
#include "voice/voice_progress.h"

namespace host {

std::span<const CommandRow> command_table() {
  static const CommandRow rows[] = {
      command("read_file", Runs::async, files::read_file, {"path"}),
      command("read_text", Runs::async, files::read_text, {"path"}),
      command("scan_folder", Runs::async, files::scan_folder, {"path"}),
      command("pick_folder", Runs::async, files::pick_folder, {"title"}),
      raw_command("save_file", Runs::async, files::save_file),
      command("file_info", Runs::async, files::file_info, {"path"}),
      command("copy_into", Runs::async, files::copy_into, {"from", "dir"}),
      command("pick_open_file", Runs::async, files::pick_open_file, {"filterName", "extensions"}),
      command("pick_save_path", Runs::async, files::pick_save_path,
              {"suggested", "filterName", "extensions"}),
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
