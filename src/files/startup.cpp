/*
 * Works out which project file to open at start and shows files in the file manager. Open-files
 * events and program arguments are two sources: an event stores its path under a lock, and
 * startup_file prefers that path to the arguments. Both sources pass the same is_project_file
 * test, so a path that fails it is skipped and the next one is tried.
 */
#include "files/startup.h"

#include <sys/stat.h>

#include <mutex>

#include "files/disk.h"
#include "host/percent.h"
#include "host/platform.h"
#include "host/utf8.h"

namespace files {
namespace {

std::mutex STARTUP_FILE_LOCK;
std::optional<std::string> STARTUP_FILE;

std::vector<std::string> PROGRAM_ARGUMENTS;

bool has_project_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view component =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = component.rfind('.');
  // A leading dot marks a hidden name, not an extension, so a file called just ".corvessa" does
  // not qualify.
  if (dot == std::string_view::npos || dot == 0) return false;
  constexpr std::string_view extension = "corvessa";
  const std::string_view found = component.substr(dot + 1);
  if (found.size() != extension.size()) return false;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const char c = found[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != extension[i]) return false;
  }
  return true;
}

// The local path of a file URL ("file:///…" or "file://localhost/…"), or none.
std::optional<std::string> path_of_file_url(std::string_view url) {
  constexpr std::string_view scheme = "file://";
  if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
  url.remove_prefix(scheme.size());
  if (url.substr(0, 9) == "localhost") url.remove_prefix(9);
  if (url.empty() || url.front() != '/') return std::nullopt;
  const auto end = url.find_first_of("?#");
  return host::percent_decoded(url.substr(0, end));
}

}  // namespace

void set_program_arguments(std::vector<std::string> arguments) {
  PROGRAM_ARGUMENTS = std::move(arguments);
}

// A path that is not valid UTF-8 never qualifies: the page could not use it as text.
bool is_project_file(const std::string& path) {
  if (path.empty() || !host::is_valid_utf8(path) || !has_project_extension(path)) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void on_run_event(const host::RunEvent& event) {
  if (event.kind != host::RunEvent::Kind::open_files) return;
  for (const std::string& url : event.urls) {
    const auto path = path_of_file_url(url);
    if (!path || !is_project_file(*path)) continue;
    // Taken only for the assignment, after the disk was asked; a later match in the same event
    // overwrites an earlier one.
    std::lock_guard lock(STARTUP_FILE_LOCK);
    STARTUP_FILE = *path;
  }
}

host::Json startup_file() {
  {
    std::lock_guard lock(STARTUP_FILE_LOCK);
    // The stored path is not cleared, so a repeated call gives the same answer until another event
    // replaces it.
    if (STARTUP_FILE) return *STARTUP_FILE;
  }
  for (const std::string& argument : PROGRAM_ARGUMENTS) {
    if (is_project_file(argument)) return argument;
  }
  return nullptr;
}

void reveal_in_folder(const std::string& path) {
  refuse_nul(path, "The file isn't there any more: ");
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw host::CommandError("The file isn't there any more: " + path);
  }
  // A relative path is completed from this process's working folder before it is handed to the
  // platform.
  host::platform().reveal_in_file_manager(std::filesystem::absolute(path));
}

}  // namespace files
