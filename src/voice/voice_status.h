// Whether the voice add-on is installed and its changer loads, as its check script reports.
#pragma once

#include "host/command.h"

namespace voice {

// {"available": false, "installable": "voice", "reason"} when not installed; {"available":
// false, "reason"} when the check cannot run, does not load or is not ready; else the check
// report with "available": true, which alone is cached for the process.
host::Json voice_addon_status();

// The command: the add-on status, never a failure.
host::Json voice_status();

}  // namespace voice
