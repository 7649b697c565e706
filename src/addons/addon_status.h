// Whether the stem separation add-on is ready: installed, and its script's check says so.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "host/command.h"

namespace addons {

// An add-on's status for the process: probed afresh until a probe answers it available, which
// is then kept until cleared. The lock is held only to read or store, never during a probe.
class ReadyStatusCache {
 public:
  host::Json get(const std::function<host::Json()>& probe);
  void clear();

 private:
  std::mutex lock_;
  std::optional<host::Json> ready_;
};

// Fails with the status's "reason" when that is text, else with `fallback`, unless the status
// says "available": true.
void require_available(const host::Json& status, std::string_view fallback);

// {"available": false, "installable": "stems", "reason"} when not installed; {"available":
// false, "reason"} when its check fails; else the check report with "available": true. A ready
// status is cached for the process.
host::Json stems_addon_status();

// Forgets a cached ready status (after installing or removing add-ons).
void clear_stems_status_cache();

// The voice add-on's ready status for the process; the voice commands probe it.
ReadyStatusCache& voice_status_cache();

// Forgets the voice add-on's cached ready status (after the add-ons are removed).
void clear_voice_status_cache();

}  // namespace addons
