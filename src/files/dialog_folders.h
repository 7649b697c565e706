// Where each kind of file dialog starts: the folder last used for that kind, remembered across
// starts in "Sonavell/dialog-folders.json" under the XDG config home.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace files {

// The kinds that are remembered: "projects", "exports", "music" (music folders), "songs" (music
// files added one by one) and "voices" (voice models). Any other kind, or none, is not
// remembered.
bool is_dialog_kind(const std::optional<std::string>& kind);

// The first existing folder of: the one last used for `kind`, `project_folder`, the music
// folder, the home folder; empty when none exists.
std::filesystem::path dialog_start_folder(const std::optional<std::string>& kind,
                                          const std::optional<std::string>& project_folder);

// Remembers the folder that holds `chosen` for `kind`. Best effort: the dialog's answer matters
// more than the memory of it, so a failure to store it is ignored.
void remember_dialog_choice(const std::optional<std::string>& kind, const std::string& chosen);

}  // namespace files
