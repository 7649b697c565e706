/*
 * Starts separation jobs, reports their state and hands out finished stems. A start request is
 * first matched against earlier results; failing that, the song goes to a temporary file, the job
 * is registered and a thread runs it. That thread and the page's polls meet only in the shared
 * job, which is read through snapshots. Failures before the job is registered are thrown, while
 * those of the run or of starting its thread are recorded in the job for the page to see.
 */
#include "stems/separation_commands.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

#include "addons/addon_home.h"
#include "addons/addon_status.h"
#include "addons/temp_input.h"
#include "files/regular_file.h"
#include "stems/separation_modes.h"
#include "stems/separation_runner.h"
#include "stems/sha1.h"
#include "stems/stem_job.h"
#include "stems/stems_index.h"

namespace stems {
namespace {

// Takes the job's lock itself; used by the job's thread, and by stems_separate when that thread
// could not start.
void fail_job(SharedJob& job, std::string message) {
  std::lock_guard guard(job.lock);
  job.record.state = "error";
  job.record.error = std::move(message);
}

// The job's thread; its temporary input goes when the thread ends, whatever happened.
void separation_thread(const std::string& key, const std::shared_ptr<SharedJob>& job,
                       const addons::TempInput& input, const std::filesystem::path& script,
                       const std::string& mode) {
  std::optional<std::string> failure;
  // An exception that leaves a thread's function ends the whole process, so each one is turned
  // into the job's failure text here.
  try {
    failure = run_separation(key, *job, input.path(), script, mode);
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "separation failed";
  }
  if (failure) fail_job(*job, std::move(*failure));
}

}  // namespace

void launch_detached(std::function<void()> body) { std::thread(std::move(body)).detach(); }

host::Json stems_separate(const host::Request& request) {
  return stems_separate(request, launch_detached);
}

host::Json stems_separate(const host::Request& request, const ThreadLauncher& launch) {
  const std::string mode_key = host::header_arg(request, "mode").value_or("4");
  const std::string name = host::header_arg(request, "name").value_or("song");
  const std::string ext = host::header_arg(request, "format") == "mp3" ? "mp3" : "wav";
  const bool fresh = host::header_arg(request, "fresh") == "1";

  const SeparationMode* mode = separation_mode(mode_key);
  if (mode == nullptr) throw host::CommandError("unknown separation mode");

  addons::require_available(addons::stems_addon_status(), "stem separation unavailable");

  const host::Bytes& body = host::body_bytes(request);
  // The key is made from the song's bytes, the mode and the format but not the name, so the same
  // audio sent under another title gives the same key.
  const std::string key = separation_key(sha1_hex(body), mode_key, ext);
  if (!fresh) {
    if (auto cached = find_cached_separation(key, name, mode_key, ext)) return *cached;
  }

  // Made before the temporary file, whose name starts with the record's id.
  StemJob record = new_stem_job(name, mode_key, std::string(mode->label), "queued", ext);

  std::shared_ptr<const addons::TempInput> input;
  try {
    input =
        std::make_shared<const addons::TempInput>(addons::TempInput::write(record.id + "-", body));
  } catch (const std::system_error& error) {
    throw host::CommandError(std::string("Could not write the audio: ") + error.code().message());
  }

  auto job = std::make_shared<SharedJob>(std::move(record));
  // Registered before the launch, so the id in the answer can be polled at once, even when the
  // thread fails to start.
  jobs().add(job);
  const std::filesystem::path script = addons::separate_script();
  // Taken before the thread starts: once it runs, the job may already be "running".
  host::Json answer = job_to_json(job->snapshot());
  try {
    // The thread's body is the input's last owner, so the file goes when the thread ends, or at
    // once when it never starts.
    launch([key, job, input = std::move(input), script, mode_key] {
      separation_thread(key, job, *input, script, mode_key);
    });
  } catch (const std::system_error& error) {
    // The answer taken earlier still says "queued", so it is taken again after the failure is
    // recorded.
    fail_job(*job, std::string("Could not start the separation: ") + error.code().message());
    answer = job_to_json(job->snapshot());
  }
  return answer;
}

host::Json stems_job(const std::string& id) {
  const auto job = jobs().snapshot(id);
  if (!job) throw host::CommandError("no such job");
  return job_to_json(*job);
}

host::Bytes stems_file(const std::string& id, const std::string& stem) {
  const auto job = jobs().snapshot(id);
  if (!job) throw host::CommandError("no such job");
  // Only a name from the job's own list goes into the path below. It is given without extension:
  // "vocals" of an MP3 job reads "vocals.mp3".
  if (job->state != "done" ||
      std::find(job->stems.begin(), job->stems.end(), stem) == job->stems.end())
    throw host::CommandError("stem not ready");
  const auto path = std::filesystem::path(job->folder.value_or("")) / (stem + "." + job->ext);
  // A file that has gone or cannot be read since the job finished is reported with the system's
  // error text.
  try {
    return files::read_regular_file(path.string());
  } catch (const std::system_error& error) {
    throw host::CommandError(error.code().message());
  }
}

}  // namespace stems
