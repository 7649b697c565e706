// Separation jobs: the record, its JSON form, and the process-wide job table.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/command.h"

namespace stems {

struct StemJob {
  std::string id;
  std::string name;
  std::string mode;
  std::string label;
  std::string state;  // "queued", "running", "done" or "error"
  double progress = 0;
  std::vector<std::string> stems;
  std::optional<std::string> folder;
  std::optional<std::map<std::string, std::string>> files;
  std::optional<std::string> device;
  std::optional<std::string> error;
  bool cached = false;
  std::string ext;
};

// A job as the table holds it; its lock is taken after the table's, for short updates only.
struct SharedJob {
  std::mutex lock;
  StemJob record;

  explicit SharedJob(StemJob job) : record(std::move(job)) {}
  StemJob snapshot();
};

host::Json job_to_json(const StemJob& job);

// The process id and a process-wide counter (from 1), both in lower-case hexadecimal.
std::string next_job_id();

// A record with a new id, progress 0, nothing optional set and not cached.
StemJob new_stem_job(std::string name, std::string mode, std::string label, std::string state,
                     std::string ext);

class JobTable {
 public:
  void add(std::shared_ptr<SharedJob> job);
  // A copy taken under the table's lock, then the job's.
  std::optional<StemJob> snapshot(const std::string& id);

 private:
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<SharedJob>> jobs_;
};

// The process-wide table; entries stay until the process ends.
JobTable& jobs();

}  // namespace stems
