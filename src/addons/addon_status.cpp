/*
 * Answers whether an add-on can be used, by running its check and keeping only a positive answer.
 * The stems status goes through a cache that calls the probe when empty; the voice cache is handed
 * out for others to fill.
 */
#include "addons/addon_status.h"

#include <filesystem>

#include "addons/addon_home.h"
#include "addons/check_probe.h"

namespace addons {
namespace {

ReadyStatusCache& stems_status_cache() {
  static ReadyStatusCache status;
  return status;
}

host::Json probe_status() {
  std::error_code ignored;
  // Without the environment's Python there is nothing to run, so no process is started; this is
  // the one answer carrying "installable".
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
  // The error output explains a failed load best; the last output line stands in when there is
  // none.
  if (!probe.ready())
    return {{"available", false},
            {"reason", "Demucs did not load: " +
                           (probe.error_tail.empty() ? probe.last_line : probe.error_tail)}};
  host::Json status = probe.report;
  status["available"] = true;
  return status;
}

}  // namespace

host::Json ReadyStatusCache::get(const std::function<host::Json()>& probe) {
  {
    std::lock_guard guard(lock_);
    if (ready_) return *ready_;
  }
  // Runs unlocked, so two callers may probe at the same time; the later ready answer replaces the
  // earlier one.
  host::Json status = probe();
  if (status["available"] == true) {
    std::lock_guard guard(lock_);
    ready_ = status;
  }
  return status;
}

void ReadyStatusCache::clear() {
  std::lock_guard guard(lock_);
  ready_.reset();
}

void require_available(const host::Json& status, std::string_view fallback) {
  // A missing "available" reads as null and so fails, as does the text "true".
  if (status.value("available", host::Json()) == true) return;
  const auto reason = status.find("reason");
  throw host::CommandError(reason != status.end() && reason->is_string()
                               ? reason->get<std::string>()
                               : std::string(fallback));
}

host::Json stems_addon_status() { return stems_status_cache().get(probe_status); }

void clear_stems_status_cache() { stems_status_cache().clear(); }

ReadyStatusCache& voice_status_cache() {
  static ReadyStatusCache status;
  return status;
}

void clear_voice_status_cache() { voice_status_cache().clear(); }

}  // namespace addons
