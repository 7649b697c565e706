// The project file the program was asked to open, and showing a file in its folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/run_event.h"

namespace files {

// The program's arguments after its own path; set once by main before anything runs.
void set_program_arguments(std::vector<std::string> arguments);

// True for an existing regular file (links followed) whose extension is "corvessa" in any case.
bool is_project_file(const std::string& path);

// Records the last project file of an open-files event; ignores every other event.
void on_run_event(const host::RunEvent& event);

// The recorded path, else the first project-file argument, else null.
host::Json startup_file();

// Shows the file or folder selected in the file manager.
void reveal_in_folder(const std::string& path);

}  // namespace files
