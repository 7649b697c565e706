/*
 * Answers whether stem separation can be used, by looking for the add-on's Python and then running
 * the separation script's check with it. Only a ready answer is cached, so a missing or failing
 * add-on is probed again on each call and its repair is noticed without a restart.
 */
#include "stems/addon_status.h"

#include <filesystem>
#include <mutex>
#include <optional>

#include "stems/addon_home.h"
#include "stems/check_probe.h"

namespace stems {
namespace {

std::mutex cache_lock;
std::optional<host::Json>& cached_status() {
  static std::optional<host::Json> status;
  return status;
}

host::Json probe_status() {
  std::error_code ignored;
  if (!std::filesystem::exists(stems_python(), ignored))
    return {{"available", false},
            {"installable", "stems"},
            {"reason",
             "Stem separation is an add-on that isn't installed yet. Click Install to get it: a "
             "one-time download of about 3 GB, nothing else needed."}};
  CheckProbe probe;
  try {
    probe = run_check_probe(stems_python(), separate_script());
  } catch (const std::runtime_error& error) {
    return {{"available", false}, {"reason", std::string("Demucs check failed: ") + error.what()}};
  }
  // The error tail is the preferred reason; the last line stands in when that tail is empty.
  if (!probe.ready())
    return {{"available", false},
            {"reason", "Demucs did not load: " +
                           (probe.error_tail.empty() ? probe.last_line : probe.error_tail)}};
  host::Json status = probe.report;
  status["available"] = true;
  return status;
}

}  // namespace

host::Json stems_addon_status() {
  {
    // The lock is released before the probe, so a slow check does not hold up others that need the
    // cache.
    std::lock_guard guard(cache_lock);
    if (cached_status()) return *cached_status();
  }
  host::Json status = probe_status();
  if (status["available"] == true) {
    std::lock_guard guard(cache_lock);
    cached_status() = status;
  }
  return status;
}

void clear_stems_status_cache() {
  std::lock_guard guard(cache_lock);
  cached_status().reset();
}

}  // namespace stems
