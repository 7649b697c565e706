/*
 * Builds job records, turns them into JSON and keeps them in one table shared by the whole
 * process. Lookups by id hand out copies, so a job can be updated while an earlier snapshot is
 * being serialised. Locks nest table first, then job: code that holds a job's lock must not call
 * into the table.
 */
#include "stems/stem_job.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace stems {

StemJob SharedJob::snapshot() {
  std::lock_guard guard(lock);
  return record;
}

host::Json job_to_json(const StemJob& job) {
  host::Json json = {
      {"id", job.id},       {"name", job.name},     {"mode", job.mode}, {"label", job.label},
      {"state", job.state}, {"cached", job.cached}, {"ext", job.ext},
  };
  // JSON has no NaN or infinity, so such a progress is sent as null.
  json["progress"] = std::isfinite(job.progress) ? host::Json(job.progress) : host::Json(nullptr);
  if (!job.stems.empty()) json["stems"] = job.stems;
  if (job.folder) json["folder"] = *job.folder;
  if (job.files) json["files"] = *job.files;
  if (job.device) json["device"] = *job.device;
  if (job.error) json["error"] = *job.error;
  return json;
}

std::string next_job_id() {
  static std::atomic<std::uint64_t> counter{1};
  char id[40];
  // Process 4660 making its first job gives "12341"; even 8 plus 16 digits and the terminator fit
  // the buffer.
  std::snprintf(id, sizeof id, "%x%llx", static_cast<unsigned>(getpid()),
                static_cast<unsigned long long>(counter.fetch_add(1)));
  return id;
}

StemJob new_stem_job(std::string name, std::string mode, std::string label, std::string state,
                     std::string ext) {
  StemJob job;
  job.id = next_job_id();
  job.name = std::move(name);
  job.mode = std::move(mode);
  job.label = std::move(label);
  job.state = std::move(state);
  job.ext = std::move(ext);
  return job;
}

void JobTable::add(std::shared_ptr<SharedJob> job) {
  const std::string id = job->record.id;  // never changes once made
  std::lock_guard guard(lock_);
  jobs_[id] = std::move(job);
}

std::optional<StemJob> JobTable::snapshot(const std::string& id) {
  std::lock_guard guard(lock_);
  const auto found = jobs_.find(id);
  if (found == jobs_.end()) return std::nullopt;
  return found->second->snapshot();
}

JobTable& jobs() {
  static JobTable table;
  return table;
}

}  // namespace stems
