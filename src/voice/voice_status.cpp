/*
 * Finds out whether the voice tools can be used, testing in order that the interpreter exists,
 * that the check script runs, that its report is readable and that it says ready. Both public
 * functions get their answer from the shared cache, which is handed probe_status to work one out.
 */
#include "voice/voice_status.h"

#include "addons/addon_status.h"
#include "addons/check_probe.h"
#include "addons/safe_names.h"
#include "voice/voice_runners.h"

namespace voice {
namespace {

host::Json unavailable(std::string reason) {
  return {{"available", false}, {"reason", std::move(reason)}};
}

host::Json probe_status() {
  // Only this answer carries "installable"; the later failures give just a reason.
  if (!addons::entry_exists(voice_python()))
    return {{"available", false},
            {"installable", "voice"},
            {"reason",
             "The voice tools are an add-on that isn't installed yet. Click Install to get them: a "
             "one-time download of about 3 GB, nothing else needed."}};
  addons::CheckProbe probe;
  try {
    probe = addons::run_check_probe(voice_python(), voice_script());
  } catch (const std::runtime_error& error) {
    return unavailable(std::string("Voice changer check failed: ") + error.what());
  }
  if (probe.report.is_discarded())
    return unavailable("The voice changer did not load: " + probe.error_tail);
  if (!probe.ready()) {
    // A reason that is missing or not a string, such as 5, falls back to the fixed sentence.
    const auto reason = probe.report.find("reason");  // end() for anything but an object
    return unavailable(reason != probe.report.end() && reason->is_string()
                           ? reason->get<std::string>()
                           : "The voice changer is not ready.");
  }
  host::Json status = probe.report;
  // Written last, so it overrides an "available" in the script's own report, whose other fields
  // are kept.
  status["available"] = true;
  return status;
}

}  // namespace

host::Json voice_addon_status() { return addons::voice_status_cache().get(probe_status); }

host::Json voice_status() { return voice_addon_status(); }

}  // namespace voice
