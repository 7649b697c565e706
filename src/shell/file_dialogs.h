// GTK's native file choosers, made to behave as the platform's own panels: they open in a
// given folder, never in the empty Recent view, and a save adds the filter's extension to a
// typed name, asking before it replaces a file.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/platform.h"

namespace shell {

enum class ChooserKind { folder, open, open_several, save };

struct ChooserRequest {
  ChooserKind kind;
  std::string title;
  const host::FileFilter* filter = nullptr;  // open and save
  std::string suggested;                     // save
  std::filesystem::path start;               // empty: GTK's own choice
};

// Runs on the main thread until the user answers; the chosen path, or none when cancelled.
std::optional<std::string> run_chooser(GtkWindow* parent, const ChooserRequest& request);

// The same for several files (open_several): their paths, none when cancelled.
std::vector<std::string> run_files_chooser(GtkWindow* parent, const ChooserRequest& request);

}  // namespace shell
