// Whether the voice add-on is installed and its changer loads, as its check script reports.
#pragma once

#include "main/command.h"

namespace voice {

// {"available": false, "installable": "voice", "reason"} when not installed; {"available":
// false, "reason"} when the check cannot run, does not load or is not ready; else the check
// report with "available": true, which alone is cached for the process.
host::Json voice_addon_status();

// The command: the add-on status, never a failure.
host::Json voice_status();

// Forgets a cached ready status (after the add-ons are removed).
void clear_voice_status_cache();

}  // namespace voice
