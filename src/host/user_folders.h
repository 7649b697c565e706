// The user's standard folders as the desktop names them: the home folder, the XDG base folders
// and the XDG music folder. Plain lookups of the environment and the account; nothing is created.
#pragma once

#include <filesystem>
#include <optional>

namespace host {

// HOME when it is set and not empty, else the account's home folder; none when neither is known.
std::optional<std::filesystem::path> home_folder();

// XDG_CONFIG_HOME when it is an absolute path, else ".config" under the home folder.
std::optional<std::filesystem::path> config_home();

// XDG_DATA_HOME when it is an absolute path, else ".local/share" under the home folder.
std::optional<std::filesystem::path> data_home();

// The music folder that user-dirs.dirs in the config home names (XDG_MUSIC_DIR); none when the
// file names none, or names the home folder itself (the desktop's way to switch a folder off).
std::optional<std::filesystem::path> xdg_music_folder();

// The music folder, else "Music" under the home folder, else the relative path "Music".
std::filesystem::path music_folder();

}  // namespace host
