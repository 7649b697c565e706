// Whether the stem separation add-on is ready: installed, and its script's check says so.
#pragma once

#include "main/command.h"

namespace stems {

// {"available": false, "installable": "stems", "reason"} when not installed; {"available":
// false, "reason"} when its check fails; else the check report with "available": true. A ready
// status is cached for the process.
host::Json stems_addon_status();

// Forgets a cached ready status (after installing or removing add-ons).
void clear_stems_status_cache();

}  // namespace stems
