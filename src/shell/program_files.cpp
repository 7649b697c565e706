#include "shell/program_files.h"

#include "shell/answer_handoff_names.h"
#include "shell/app.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// The build tree keeps `name` beside the program; an installed program finds the same folder
// at `installed`, relative to its own.
fs::path beside_or_installed(const char* name, const char* installed) {
  const fs::path folder = program_folder();
  std::error_code error;
  if (fs::is_directory(folder / name, error)) return folder / name;
  return (folder / installed).lexically_normal();
}

}  // namespace

fs::path program_folder() {
  std::error_code error;
  const auto executable = fs::read_symlink("/proc/self/exe", error);
  if (error) throw ShellError("The program's folder is unknown: " + error.message());
  return executable.parent_path();
}

fs::path program_resources() { return beside_or_installed("resources", INSTALLED_RESOURCES); }

fs::path program_web_extensions() {
  return beside_or_installed(WEB_EXTENSIONS_FOLDER, INSTALLED_WEB_EXTENSIONS);
}

}  // namespace shell
