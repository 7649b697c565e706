/*
 * Runs the separation tool for one job and turns its output lines into the job's state. The tool
 * lock is held for the whole run, so jobs take turns and stay "queued" while they wait. Lines
 * update the shared record as they arrive; at the end the exit status and the stem list together
 * decide success, and the result is indexed before the job becomes "done". Failures are returned
 * as text and leave the state for the caller to change.
 */
#include "stems/separation_runner.h"

#include <mutex>

#include "addons/addon_home.h"
#include "addons/safe_names.h"
#include "addons/tool_lock.h"
#include "addons/tool_protocol.h"
#include "host/utf8.h"
#include "stems/stems_index.h"

namespace stems {
namespace {

// `parsed` is false only when the text is not JSON. Valid JSON without a "stems" array gives an
// empty list, and elements that are not strings are dropped: {"stems": ["vocals", 3]} gives just
// "vocals".
std::vector<std::string> done_stems(std::string_view rest, bool& parsed) {
  const host::Json value = host::Json::parse(rest, nullptr, false);
  parsed = !value.is_discarded();
  std::vector<std::string> stems;
  if (!value.is_object()) return stems;
  const auto list = value.find("stems");
  if (list == value.end() || !list->is_array()) return stems;
  for (const auto& element : *list)
    if (element.is_string()) stems.push_back(element.get<std::string>());
  return stems;
}

// Changes the record without locking, so the caller must hold the job's lock.
void apply_line(StemJob& job, const addons::ToolLine& line) {
  switch (line.kind) {
    case addons::LineKind::progress:
      // A number that cannot be parsed leaves the last progress standing.
      if (const auto value = addons::parse_decimal(line.rest)) job.progress = *value;
      break;
    case addons::LineKind::device:
      job.device = std::string(line.rest);
      break;
    case addons::LineKind::done: {
      bool parsed = false;
      auto stems = done_stems(line.rest, parsed);
      if (parsed) job.stems = std::move(stems);
      break;
    }
    case addons::LineKind::error:
      break;
  }
}

// The tool's arguments after the interpreter.
std::vector<std::string> separation_arguments(const std::filesystem::path& script,
                                              const std::filesystem::path& input,
                                              const std::filesystem::path& out,
                                              const SeparationMode& mode, const std::string& ext) {
  // "-u" keeps Python from buffering its output, so progress lines arrive as they are printed.
  std::vector<std::string> arguments{"-u",       script.string(),
                                     "--input",  input.string(),
                                     "--out",    out.string(),
                                     "--model",  std::string(mode.model),
                                     "--format", ext};
  if (mode.two_stems) arguments.emplace_back("--two-stems");
  return arguments;
}

}  // namespace

std::optional<std::string> run_separation(const std::string& key, SharedJob& job,
                                          const std::filesystem::path& input,
                                          const std::filesystem::path& script,
                                          const std::string& mode_key) {
  std::lock_guard busy(addons::tool_lock());
  const SeparationMode* mode = separation_mode(mode_key);
  if (mode == nullptr) return "unknown separation mode";

  std::string name, ext;
  {
    std::lock_guard guard(job.lock);
    name = job.record.name;
    ext = job.record.ext;
  }
  {
    // Set only once the tool lock is held, so a waiting job is not shown as running.
    std::lock_guard guard(job.lock);
    job.record.state = "running";
  }

  // Chosen under the tool lock, when an earlier job of the same title has already ended its run.
  const auto out = addons::free_separation_folder(
      addons::stems_root(), addons::safe_file_name(name), folder_label(*mode, ext));
  addons::ToolRun run;
  try {
    run = addons::run_tool_process(
        addons::stems_command(separation_arguments(script, input, out, *mode, ext)),
        [&](const addons::ToolLine& line) {
          // Locked for one line at a time, so polls can read the job between lines.
          std::lock_guard guard(job.lock);
          apply_line(job.record, line);
        });
  } catch (const addons::ToolStartError& error) {
    return std::string("Could not start Demucs: ") + error.what();
  } catch (const addons::ToolRunError& error) {
    return std::string(error.what());
  }

  std::vector<std::string> stems;
  {
    std::lock_guard guard(job.lock);
    stems = job.record.stems;
  }
  // Exit status zero is not enough: a run that named no stems has failed too.
  if (!run.exited_with_zero || stems.empty()) return run.failure_message("separation failed");

  const std::string folder = host::lossy_utf8(out.string());
  // Indexed outside the job's lock, so polls need not wait for it.
  record_separation(key, folder, stems, ext);
  // Files, folder and state change under one lock, so a snapshot that says "done" also has the
  // folder stems_file reads from.
  std::lock_guard guard(job.lock);
  job.record.files = stem_file_map(folder, stems, ext);
  job.record.folder = folder;
  job.record.state = "done";
  job.record.progress = 1;
  return std::nullopt;
}

}  // namespace stems
