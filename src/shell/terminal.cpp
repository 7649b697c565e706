#include "shell/terminal.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "files/disk.h"
#include "host/command.h"

extern char** environ;

namespace shell {
namespace {

namespace fs = std::filesystem;

struct Terminal {
  std::string_view name;
  std::string_view run_option;  // what precedes the program and its arguments
};

// x-terminal-emulator is Debian's alternative for the desktop's choice; each option below takes
// the program and its arguments as separate words.
constexpr Terminal TERMINALS[] = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
    {"xfce4-terminal", "-x"},      {"xterm", "-e"},
};

// The program in the first absolute folder of PATH that holds it as an executable file.
std::optional<fs::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view folders(path);
  while (!folders.empty()) {
    const auto end = folders.find(':');
    const std::string_view folder = folders.substr(0, end);
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    if (!folder.starts_with('/')) continue;
    const fs::path candidate = fs::path(folder) / name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

// The path quoted for a POSIX shell, for the user to paste.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::optional<std::vector<std::string>> terminal_command(const fs::path& script) {
  for (const Terminal& terminal : TERMINALS) {
    if (auto program = find_on_path(terminal.name))
      return std::vector<std::string>{program->string(), std::string(terminal.run_option), "bash",
                                      fs::absolute(script).string()};
  }
  return std::nullopt;
}

void open_in_terminal_emulator(const fs::path& script) {
  const auto command = terminal_command(script);
  if (!command)
    throw host::CommandError("No terminal window could be opened. Open a terminal and run: bash " +
                             shell_quoted(fs::absolute(script).string()));
  std::vector<char*> argv;
  for (const std::string& word : *command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  const int failure = ::posix_spawn(&child, argv.front(), nullptr, nullptr, argv.data(), environ);
  if (failure != 0) throw host::CommandError(files::error_text(failure));
  // The terminal runs on its own; a thread reaps it whenever it ends.
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace shell
