/*
 * Finds the user's folders in layers, each with its own fallback. home_folder asks the environment
 * and then the account database, base_folder builds on it for the two XDG folders, and
 * xdg_music_folder reads user-dirs.dirs from the config folder. music_folder puts the last
 * fallbacks on top, so it alone has an answer in every case. Nothing is cached: each call reads
 * the environment again, and the file where it is needed.
 */
#include "host/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> account_home() {
  // sysconf answers -1 when the system names no limit; the buffer then gets 16384 bytes.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an account entry gives result 0 with `found` null, so both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0')
    return std::nullopt;
  // pw_dir points into `buffer`, so the path must be copied out before this function returns.
  return fs::path(found->pw_dir);
}

std::optional<fs::path> base_folder(const char* variable, const char* fallback_under_home) {
  // A relative value counts as unset, so the result never depends on the working directory through
  // this variable.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
    return fs::path(value);
  if (auto home = home_folder()) return *home / fallback_under_home;
  return std::nullopt;
}

// One `KEY="value"` line of user-dirs.dirs: the value, with "$HOME" expanded and backslash escapes
// undone, or none when the line is about another key or its value is not a usable path.
std::optional<fs::path> user_dir_value(std::string_view line, std::string_view key,
                                       const fs::path& home) {
  const auto start = line.find_first_not_of(" \t");
  // This matches only a prefix; the "=" test below turns away longer keys, as XDG_MUSIC_DIRS would
  // leave "S" there.
  if (start == std::string_view::npos || line.substr(start, key.size()) != key) return std::nullopt;
  line.remove_prefix(start + key.size());
  const auto equals = line.find_first_not_of(" \t");
  if (equals == std::string_view::npos || line[equals] != '=') return std::nullopt;
  line.remove_prefix(equals + 1);
  const auto quote = line.find_first_not_of(" \t");
  if (quote == std::string_view::npos || line[quote] != '"') return std::nullopt;
  line.remove_prefix(quote + 1);

  std::string value;
  bool relative_to_home = false;
  if (line.starts_with("$HOME")) {
    relative_to_home = true;
    line.remove_prefix(5);
  } else if (!line.starts_with("/")) {
    return std::nullopt;
  }
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      closed = true;
      break;
    }
    // Stepping over the backslash stores the next character as it is, so an escaped quote does not
    // end the value.
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value.push_back(line[i]);
  }
  if (!closed) return std::nullopt;
  if (!relative_to_home) return fs::path(value);
  while (value.starts_with("/")) value.erase(0, 1);
  // The leading slashes had to go first, because joining an absolute path would discard `home`:
  // "$HOME/Music" leaves "/Music", then "Music".
  return value.empty() ? home : home / value;
}

}  // namespace

std::optional<fs::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return fs::path(home);
  return account_home();
}

std::optional<fs::path> config_home() { return base_folder("XDG_CONFIG_HOME", ".config"); }

std::optional<fs::path> data_home() { return base_folder("XDG_DATA_HOME", ".local/share"); }

std::optional<fs::path> xdg_music_folder() {
  const auto config = config_home();
  const auto home = home_folder();
  if (!config || !home) return std::nullopt;
  // When the file cannot be opened the loop reads no line and `music` stays empty.
  std::ifstream file(*config / "user-dirs.dirs");
  std::optional<fs::path> music;
  for (std::string line; std::getline(file, line);) {
    // A later usable line replaces an earlier one.
    if (auto value = user_dir_value(line, "XDG_MUSIC_DIR", *home)) music = std::move(value);
  }
  if (music && music->lexically_normal() == home->lexically_normal()) return std::nullopt;
  return music;
}

fs::path music_folder() {
  if (auto music = xdg_music_folder()) return *music;
  if (auto home = home_folder()) return *home / "Music";
  return "Music";
}

}  // namespace host
