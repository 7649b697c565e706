// The host's one settings file: the page's keyboard and navigation settings, kept as
// "Sonavell/navigation.json" in the XDG config home.
#pragma once

#include <filesystem>

#include "host/command.h"

namespace files {

// The settings file's path; fails with "Could not find the user settings folder".
std::filesystem::path navigation_settings_path();

// {path, data}: data is the file's JSON, or null when there is no file yet.
host::Json navigation_settings_read();

// Writes an object whose "version" is the integer 1 through "navigation.tmp" and a rename;
// answers the settings path.
host::Json navigation_settings_write(const host::Json& data);

}  // namespace files
