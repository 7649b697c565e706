/*
 * Checks the job record by itself: how it turns into JSON, how ids are formed and how the job
 * table hands out records. Jobs are made in memory, with no tool or home folder. Ids contain the
 * process id and a running counter, so the tests compare them by structure or splice them in and
 * never expect a fixed one.
 */
#include "stems/stem_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

TEST(StemJobJson, KeysFollowTheRecord) {
  stems::StemJob job = stems::new_stem_job("Song", "4fast", "4 stems fast", "queued", "mp3");
  // The whole text is compared to show that stems, files, folder, device and error are left out
  // while unset, and that a progress of zero is written as 0.0.
  EXPECT_EQ(
      stems::job_to_json(job).dump(),
      "{\"cached\":false,\"ext\":\"mp3\",\"id\":\"" + job.id +
          "\",\"label\":\"4 stems fast\",\"mode\":\"4fast\",\"name\":\"Song\",\"progress\":0.0,"
          "\"state\":\"queued\"}");

  job.state = "done";
  job.progress = 1;
  job.stems = {"vocals"};
  job.folder = "/m/Song";
  job.files = std::map<std::string, std::string>{{"vocals", "/m/Song/vocals.mp3"}};
  job.device = "cuda";
  job.error = "late";
  const host::Json full = stems::job_to_json(job);
  EXPECT_EQ(full["stems"], host::Json({"vocals"}));
  EXPECT_EQ(full["files"], (host::Json{{"vocals", "/m/Song/vocals.mp3"}}));
  EXPECT_EQ(full["folder"], "/m/Song");
  EXPECT_EQ(full["device"], "cuda");
  EXPECT_EQ(full["error"], "late");

  // JSON has no form for these numbers, so the value itself has to be null.
  for (const double odd :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    job.progress = odd;
    EXPECT_TRUE(stems::job_to_json(job)["progress"].is_null());
  }
}

TEST(StemJobIds, ProcessIdThenCounterInHex) {
  char pid[20];
  std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(getpid()));
  const std::string first = stems::next_job_id();
  const std::string second = stems::next_job_id();
  ASSERT_EQ(first.rfind(pid, 0), 0u);
  ASSERT_EQ(second.rfind(pid, 0), 0u);
  // Cuts off the process id and reads the rest as hex. With process id 4660, an id of "12341f"
  // loses "1234" and gives 31.
  const auto counter = [&](const std::string& id) {
    return std::stoull(id.substr(std::strlen(pid)), nullptr, 16);
  };
  EXPECT_EQ(counter(second), counter(first) + 1);
}

TEST(JobTable, SnapshotsAreCopies) {
  stems::JobTable table;
  auto job =
      std::make_shared<stems::SharedJob>(stems::new_stem_job("a", "4", "4 stems", "queued", "wav"));
  table.add(job);
  const auto before = table.snapshot(job->record.id);
  {
    // The record is shared, so it is changed under the job's lock. The block releases the lock
    // before the table is asked again.
    std::lock_guard guard(job->lock);
    job->record.state = "running";
  }
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->state, "queued");
  EXPECT_EQ(table.snapshot(job->record.id)->state, "running");
  EXPECT_FALSE(table.snapshot("missing").has_value());
}

}  // namespace
