// Installing an add-on from the page.
#pragma once

#include <string>

#include "host/command.h"

namespace addons {

// The command `addons_install`: runs the installer of the kind ("stems" or "voice") from the
// resource folder in a terminal window, not waited for. Clears the stems status cache.
void addons_install(const std::string& kind);

}  // namespace addons
