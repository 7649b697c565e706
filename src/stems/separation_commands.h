// The page's separation commands: start a job, poll it, fetch its stems.
#pragma once

#include <functional>
#include <string>

#include "host/command.h"

namespace stems {

// Starts a job's thread, not waited for; throws std::system_error when no thread can start.
using ThreadLauncher = std::function<void(std::function<void()> body)>;
void launch_detached(std::function<void()> body);

// Raw body: the song as WAV. Headers mode (default "4"), name ("song"), format ("mp3" exactly,
// else WAV) and fresh ("1" skips reusing an earlier result). Answers the job's JSON: "queued",
// or "done" and cached when an earlier result is reused; "error" when its thread cannot start.
host::Json stems_separate(const host::Request& request);
host::Json stems_separate(const host::Request& request, const ThreadLauncher& launch);

// A snapshot of the job; "no such job" for an unknown id.
host::Json stems_job(const std::string& id);

// The bytes of one stem of a finished job.
host::Bytes stems_file(const std::string& id, const std::string& stem);

}  // namespace stems
