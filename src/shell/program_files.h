// Where the program's own files are, found from the running executable: beside it in the build
// tree, where `cmake --install` lays them out relative to it in an installed one.
#pragma once

#include <filesystem>

namespace shell {

// The folder the running program's file is in; throws ShellError when it cannot be told.
std::filesystem::path program_folder();

// The resource folder: shipped texts, add-on scripts and installers.
std::filesystem::path program_resources();

// The folder that holds the web process's extension.
std::filesystem::path program_web_extensions();

}  // namespace shell
