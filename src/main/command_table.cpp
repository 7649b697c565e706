// The program's commands, one row each, in the order of the command list.
#include "main/command_table.h"

#include "addons/addon_install.h"
#include "addons/addon_removal.h"
#include "addons/addon_status.h"
#include "files/decoded_audio.h"
#include "files/dialogs.h"
#include "files/links.h"
#include "files/mp3_export.h"
#include "files/navigation_settings.h"
#include "files/reading.h"
#include "files/resources.h"
#include "files/saving.h"
#include "files/scan.h"
#include "files/startup.h"
#include "stems/media_path.h"
#include "stems/separation_commands.h"
#include "stems/stem_by_path.h"
#include "stems/stems_index.h"
#include "voice/voice_commands.h"
#include "voice/voice_models.h"
#include "voice/voice_progress.h"
#include "voice/voice_status.h"

namespace program {

using host::command;
using host::CommandRow;
using host::raw_command;
using host::waiting_long;

// Each row ties the name a command is called by to the function that carries it out. Rows made
// with `command` list the argument names in braces, or leave the braces out when there are none,
// as startup_file does; rows made with `raw_command` list no arguments here. `waiting_long` wraps
// a finished row, and the four voice commands that process audio data use it. The array is a local
// static, so it is built once, on the first call, and that initialization is guarded even when
// several threads arrive together.
std::span<const CommandRow> command_table() {
  static const CommandRow rows[] = {
      command("read_file", files::read_file, {"path", "offset", "length"}),
      command("read_text", files::read_text, {"path"}),
      command("scan_folder", files::scan_folder, {"path"}),
      command("pick_folder", files::pick_folder, {"title", "kind", "folder"}),
      raw_command("save_file", files::save_file),
      raw_command("save_file_piece", files::save_file_piece),
      command("file_info", files::file_info, {"path"}),
      command("copy_into", files::copy_into, {"from", "dir"}),
      command("pick_open_file", files::pick_open_file,
              {"filterName", "extensions", "kind", "folder"}),
      command("pick_open_files", files::pick_open_files,
              {"filterName", "extensions", "kind", "folder"}),
      command("pick_save_path", files::pick_save_path,
              {"suggested", "filterName", "extensions", "kind", "folder"}),
      command("navigation_settings_read", files::navigation_settings_read),
      command("navigation_settings_write", files::navigation_settings_write, {"data"}),
      command("open_link", files::open_link, {"which"}),
      command("startup_file", files::startup_file),
      command("reveal_in_folder", files::reveal_in_folder, {"path"}),
      command("media_path", stems::media_path, {"kind", "name"}),
      command("resource_text", files::resource_text, {"name"}),
      raw_command("stems_separate", stems::stems_separate),
      command("stems_job", stems::stems_job, {"id"}),
      command("stems_file", stems::stems_file, {"id", "stem"}),
      command("stems_lookup", stems::lookup_separation, {"digest", "mode", "name", "format"}),
      command("stem_by_path", stems::stem_by_path, {"path"}),
      command("stems_status", addons::stems_addon_status),
      command("addons_install", addons::addons_install, {"kind"}),
      command("addons_remove", addons::addons_remove),
      command("voice_progress", voice::voice_progress),
      waiting_long(raw_command("voice_tool", voice::voice_tool)),
      waiting_long(raw_command("voice_harmony", voice::voice_harmony)),
      waiting_long(raw_command("voice_autotune", voice::voice_autotune)),
      waiting_long(raw_command("voice_convert", voice::voice_convert)),
      command("voice_status", voice::voice_status),
      command("voice_models", voice::voice_models),
      command("voice_add_model", voice::voice_add_model, {"pth", "index", "name"}),
      command("decode_audio", files::decode_audio, {"path", "rate", "whole"}),
      raw_command("decode_audio_bytes", files::decode_audio_bytes),
      command("decoded_audio_piece", files::decoded_audio_piece, {"id", "start", "count"}),
      command("decoded_audio_drop", files::decoded_audio_drop, {"id"}),
      raw_command("encode_mp3", files::encode_mp3),
  };
  // The span takes its length from the array, so a new row needs no count changed. It stays valid
  // after the return because the rows have static storage.
  return rows;
}

// main registers this function with the shell builder as its invoke handler. The request and the
// responder arrive by value and are moved on, so a large body is not copied again on this step and
// neither may be used here afterwards. The result is whatever host::dispatch answers, passed on
// unchanged.
bool dispatch_command(host::Request request, host::Responder respond) {
  return host::dispatch(command_table(), std::move(request), std::move(respond));
}

}  // namespace program
