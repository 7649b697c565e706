/*
 * Holds the one table of command names with the mode each runs in, and looks names up in it. The
 * dispatcher builds its rows through command_mode, so changing a mode here moves the command to
 * another thread, and a name absent here cannot get a row.
 */
#include "host/command_names.h"

#include <algorithm>

namespace host {

std::span<const CommandName> command_names() {
  // Static, so the returned span stays valid after the call. An entry marked sync holds up the
  // thread that delivers the request until it finishes, and waiting_long refuses its row.
  static constexpr CommandName names[] = {
      {"read_file", Runs::async},
      {"read_text", Runs::async},
      {"scan_folder", Runs::async},
      {"pick_folder", Runs::async},
      {"save_file", Runs::async},
      {"file_info", Runs::async},
      {"copy_into", Runs::async},
      {"pick_open_file", Runs::async},
      {"pick_save_path", Runs::async},
      {"navigation_settings_read", Runs::async},
      {"navigation_settings_write", Runs::async},
      {"open_link", Runs::async},
      {"startup_file", Runs::sync},
      {"reveal_in_folder", Runs::sync},
      {"media_path", Runs::sync},
      {"resource_text", Runs::sync},
      {"stems_separate", Runs::async},
      {"stems_job", Runs::sync},
      {"stems_file", Runs::async},
      {"stems_lookup", Runs::sync},
      {"stem_by_path", Runs::async},
      {"stems_status", Runs::async},
      {"addons_install", Runs::sync},
      {"addons_remove", Runs::sync},
      {"voice_progress", Runs::sync},
      {"voice_tool", Runs::async},
      {"voice_harmony", Runs::async},
      {"voice_autotune", Runs::async},
      {"voice_convert", Runs::async},
      {"voice_status", Runs::async},
      {"voice_models", Runs::sync},
      {"voice_add_model", Runs::async},
      // Beside the page's 32, the host's own: decoding audio files for the page, writing files in
      // pieces, an open dialog for several files and encoding MP3 exports.
      {"decode_audio", Runs::async},
      {"decode_audio_bytes", Runs::async},
      {"decoded_audio_piece", Runs::async},
      {"decoded_audio_drop", Runs::async},
      {"save_file_piece", Runs::async},
      {"pick_open_files", Runs::async},
      {"encode_mp3", Runs::async},
  };
  return names;
}

std::optional<Runs> command_mode(std::string_view name) {
  const auto names = command_names();
  // A linear search that takes the first match, so a repeated name would keep its earlier mode.
  // "stems_job" gives sync, while "Stems_Job" gives none.
  const auto found = std::find_if(names.begin(), names.end(),
                                  [&](const CommandName& known) { return known.name == name; });
  if (found == names.end()) return std::nullopt;
  return found->runs;
}

}  // namespace host
