/*
 * Builds the paths of the add-ons' Python and scripts, and the command line that runs them,
 * without checking that anything exists.
 */
#include "addons/addon_home.h"

#include <exception>

#include "host/platform.h"
#include "host/user_folders.h"

namespace addons {

std::filesystem::path addon_home() {
  if (auto data = host::data_home()) return *data / "Corvessa";
  return "Corvessa";
}

std::filesystem::path stems_python() { return addon_home() / "venv" / "bin" / "python"; }

std::filesystem::path resource_script(std::string_view name) {
  std::filesystem::path folder;
  // A platform that cannot name its folder is treated like one with an empty folder, so callers
  // still get a path.
  try {
    folder = host::platform().resource_folder();
  } catch (const std::exception&) {
    folder.clear();
  }
  if (folder.empty()) return std::filesystem::path(name);
  return folder / name;
}

std::filesystem::path separate_script() { return resource_script("separate.py"); }

ProcessCommand stems_command(std::vector<std::string> arguments) {
  return {stems_python(), std::move(arguments)};
}

}  // namespace addons
