// Running a script in the desktop's terminal emulator: the first one found on PATH, started with
// an argument vector (never a shell line) and left to run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// The argument vector that runs `bash script` in the first terminal emulator on PATH, in the
// order x-terminal-emulator, gnome-terminal, konsole, xfce4-terminal, xterm; none when PATH
// holds none of them.
std::optional<std::vector<std::string>> terminal_command(const std::filesystem::path& script);

// Starts that command and does not wait for it. Throws CommandError with the system's text when
// it cannot start, or with a message naming the script to run by hand when no terminal is found.
void open_in_terminal_emulator(const std::filesystem::path& script);

}  // namespace shell
