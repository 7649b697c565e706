// Where the add-ons live: the add-on home with its Python environments, and the tool scripts in
// the program's resource folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "addons/tool_process.h"

namespace addons {

// The XDG data home joined with "Corvessa"; the relative path "Corvessa" when no home is known.
std::filesystem::path addon_home();

// add-on home / venv / bin / python
std::filesystem::path stems_python();

// The script in the program's resource folder, or the bare name when that folder is unknown.
std::filesystem::path resource_script(std::string_view name);

// "separate.py" in the resource folder.
std::filesystem::path separate_script();

ProcessCommand stems_command(std::vector<std::string> arguments);

}  // namespace addons
