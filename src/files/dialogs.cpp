/*
 * Each function works out a start folder, shows the platform's dialog there and turns the choice
 * into JSON for the page. Single choices go through answer(), which also stores the folder for
 * next time; the multiple choice does the same work on its list. The start folder is looked up
 * before the dialog opens, so a choice affects the next dialog of its kind.
 */
#include "files/dialogs.h"

#include "files/dialog_folders.h"
#include "host/platform.h"
#include "host/utf8.h"

namespace files {
namespace {

// A path that is not valid UTF-8 cannot be written as text without changing it, and a changed
// path would name another file: such a choice answers null, as a cancelled one does.
host::Json answer(const std::optional<std::string>& chosen,
                  const std::optional<std::string>& kind) {
  // A refused choice returns before the folder is stored, so the kind keeps the folder it had.
  if (!chosen || !host::is_valid_utf8(*chosen)) return nullptr;
  remember_dialog_choice(kind, *chosen);
  return *chosen;
}

}  // namespace

host::Json pick_folder(const std::optional<std::string>& title,
                       const std::optional<std::string>& kind,
                       const std::optional<std::string>& project_folder) {
  const auto start = dialog_start_folder(kind, project_folder);
  return answer(host::platform().pick_folder(title.value_or("Choose a music folder"), start), kind);
}

host::Json pick_open_file(const std::string& filter_name,
                          const std::vector<std::string>& extensions,
                          const std::optional<std::string>& kind,
                          const std::optional<std::string>& project_folder) {
  const auto start = dialog_start_folder(kind, project_folder);
  return answer(host::platform().pick_open_file({filter_name, extensions}, start), kind);
}

host::Json pick_open_files(const std::string& filter_name,
                           const std::vector<std::string>& extensions,
                           const std::optional<std::string>& kind,
                           const std::optional<std::string>& project_folder) {
  const auto start = dialog_start_folder(kind, project_folder);
  host::Json paths = host::Json::array();
  // A path that cannot be text is dropped alone; the others are still answered.
  for (const std::string& chosen :
       host::platform().pick_open_files({filter_name, extensions}, start))
    if (host::is_valid_utf8(chosen)) paths.push_back(chosen);
  // One folder stands for the whole list: that of the first path kept, which need not be the first
  // one chosen. An empty list leaves the stored folder as it was.
  if (!paths.empty()) remember_dialog_choice(kind, paths.front().get<std::string>());
  return paths;
}

host::Json pick_save_path(const std::string& suggested, const std::string& filter_name,
                          const std::vector<std::string>& extensions,
                          const std::optional<std::string>& kind,
                          const std::optional<std::string>& project_folder) {
  const auto start = dialog_start_folder(kind, project_folder);
  return answer(host::platform().pick_save_path(suggested, {filter_name, extensions}, start), kind);
}

}  // namespace files
