// One separation job's run, on the job's own thread: waits for the AI-tool lock, runs the
// separation script into a free folder of the stems root and feeds its lines into the job.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "stems/separation_modes.h"
#include "stems/stem_job.h"

namespace stems {

// Runs the job to its end: none on success (the job is then "done" and in the stems index),
// else the failure message, which the caller records.
std::optional<std::string> run_separation(const std::string& key, SharedJob& job,
                                          const std::filesystem::path& input,
                                          const std::filesystem::path& script,
                                          const std::string& mode_key);

}  // namespace stems
