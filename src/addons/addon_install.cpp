/*
 * Maps an add-on kind to its installer in the resource folder and opens that in a terminal; an
 * unknown kind or a missing installer throws before anything is cleared or started.
 */
#include "addons/addon_install.h"

#include <system_error>

#include "addons/addon_status.h"
#include "host/platform.h"

namespace addons {
namespace {

namespace fs = std::filesystem;

std::string installer_title(const std::string& kind) {
  if (kind == "stems") return "Install Stem Separation";
  if (kind == "voice") return "Install Voice Changer";
  throw host::CommandError("unknown add-on");
}

}  // namespace

void addons_install(const std::string& kind) {
  const std::string file_name = installer_title(kind) + ".command";
  const fs::path installer = host::platform().resource_folder() / file_name;
  // With an error code given, a file that cannot be examined counts as missing instead of throwing
  // a filesystem error.
  std::error_code ignored;
  if (!fs::exists(installer, ignored))
    throw host::CommandError("\"" + file_name +
                             "\" is missing from the app's folder. Reinstalling Sonavell puts it "
                             "back.");
  clear_stems_status_cache();
  host::platform().open_in_terminal(installer);
}

}  // namespace addons
