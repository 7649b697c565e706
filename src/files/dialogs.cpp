#include "files/dialogs.h"

#include "host/platform.h"
#include "host/utf8.h"

namespace files {
namespace {

host::Json answer(const std::optional<std::string>& chosen) {
  if (!chosen) return nullptr;
  return host::lossy_utf8(*chosen);
}

}  // namespace

host::Json pick_folder(const std::optional<std::string>& title) {
  return answer(host::platform().pick_folder(title.value_or("Choose a music folder")));
}

host::Json pick_open_file(const std::string& filter_name,
                          const std::vector<std::string>& extensions) {
  return answer(host::platform().pick_open_file({filter_name, extensions}));
}

host::Json pick_save_path(const std::string& suggested, const std::string& filter_name,
                          const std::vector<std::string>& extensions) {
  return answer(host::platform().pick_save_path(suggested, {filter_name, extensions}));
}

}  // namespace files
