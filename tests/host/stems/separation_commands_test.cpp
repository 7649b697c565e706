/*
 * Drives stem separation from the request to the finished files, with small scripts in place of
 * the real separator. A request is answered at once with a snapshot of the job, while a thread
 * started by the launcher waits for the shared tool lock, runs the script and updates the job that
 * the tests poll by id. The tests cover reuse of earlier results, queueing, stalls and crashes,
 * refused requests and the removal of temporary input. Some pass their own launcher, to fix the
 * order in which threads get going or to make the start fail.
 */
#include "stems/separation_commands.h"

#include <cmath>
#include <cstring>
#include <future>
#include <numbers>
#include <system_error>

#include "addons/addon_status.h"
#include "addons/tool_lock.h"
#include "support/addon_test_support.h"
#include "support/float_wav.h"

namespace {

using addon_test::AddonTest;
using addon_test::eventually;
using addon_test::failure_of;
using addon_test::fixtures;
using addon_test::shipped_resources;
using addon_test::write_text;
using float_wav_test::float_wav;
using float_wav_test::wav_samples;
namespace fs = std::filesystem;

// Half a second of interleaved stereo at 44100 Hz: 22050 frames, so 44100 samples, the right
// channel at half the level of the left. The tones at 80, 1000 and 9000 Hz add up to at most 0.8,
// which stays below full scale.
std::vector<float> song() {
  std::vector<float> samples;
  for (int i = 0; i < 22050; ++i) {
    const double t = i / 44100.0;
    const double tone = 0.4 * std::sin(2 * std::numbers::pi * 80 * t) +
                        0.3 * std::sin(2 * std::numbers::pi * 1000 * t) +
                        0.1 * std::sin(2 * std::numbers::pi * 9000 * t);
    samples.push_back(static_cast<float>(tone));
    samples.push_back(static_cast<float>(0.5 * tone));
  }
  return samples;
}

// The body is the audio, and the options name, mode, format and fresh travel as headers.
host::Request separate_request(host::Bytes body, host::Headers headers) {
  return {"stems_separate", std::move(body), std::move(headers)};
}

host::Bytes text_body(const std::string& text) { return host::Bytes(text.begin(), text.end()); }

// Tries the lock and lets go of it at the end of the expression, so a probe that finds the tool
// free holds it for a moment itself.
bool tool_busy() { return !std::unique_lock(addons::tool_lock(), std::try_to_lock).owns_lock(); }

class SeparationCommands : public AddonTest {
 protected:
  void SetUp() override {
    AddonTest::SetUp();
    // The add-on status is cached for the process, so without this a test could see what an
    // earlier one had installed.
    addons::clear_stems_status_cache();
  }

  // On a timeout the expectation fails but the last job seen is still returned, so the caller's
  // own check then shows the state it got stuck in.
  host::Json wait_until_finished(const std::string& id) {
    host::Json job;
    EXPECT_TRUE(eventually([&] {
      job = stems::stems_job(id);
      return job["state"] == "done" || job["state"] == "error";
    }));
    return job;
  }

  // A job's input goes when its thread ends, just after the job is marked finished.
  bool temp_emptied() const {
    return eventually([&] { return files_in_temp() == 0; });
  }
};

TEST_F(SeparationCommands, StandInSeparatesSongIntoStemsThatAddUp) {
  install_stems_python();
  use_script(shipped_resources / "separate.py", "separate.py");
  const std::vector<float> samples = song();
  const host::Bytes body = float_wav(samples);

  // The name arrives percent-encoded and is decoded: "My%20Song" gives the folder "My Song (4
  // stems fast)".
  const host::Json queued =
      stems::stems_separate(separate_request(body, {{"name", "My%20Song"}, {"mode", "4fast"}}));
  EXPECT_EQ(queued["state"], "queued");
  EXPECT_EQ(queued["progress"], 0);
  EXPECT_EQ(queued["cached"], false);
  EXPECT_EQ(queued["label"], "4 stems fast");
  EXPECT_EQ(queued["ext"], "wav");
  EXPECT_FALSE(queued.contains("stems"));

  const host::Json done = wait_until_finished(queued["id"]);
  ASSERT_EQ(done["state"], "done") << done.dump();
  const fs::path folder = stems_root() / "My Song (4 stems fast)";
  EXPECT_EQ(done["folder"], folder.string());
  EXPECT_EQ(done["stems"], host::Json({"drums", "bass", "other", "vocals"}));
  EXPECT_EQ(done["device"], "cpu");
  EXPECT_EQ(done["progress"], 1);
  EXPECT_TRUE(temp_emptied());

  // The stems are added up sample by sample in double, so that the tolerance of 1e-5 is not used
  // up by rounding in the sum.
  std::vector<double> sum(samples.size(), 0.0);
  for (const auto& stem : done["stems"]) {
    const std::vector<float> part = wav_samples(stems::stems_file(done["id"], stem));
    ASSERT_EQ(part.size(), samples.size()) << stem;
    for (std::size_t i = 0; i < part.size(); ++i) sum[i] += part[i];
  }
  for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(sum[i], samples[i], 1e-5) << i;

  // The same audio again reuses the result; "fresh" forces a run into the next folder.
  const host::Json reused =
      stems::stems_separate(separate_request(body, {{"name", "My Song"}, {"mode", "4fast"}}));
  EXPECT_EQ(reused["state"], "done");
  EXPECT_EQ(reused["cached"], true);
  EXPECT_EQ(reused["folder"], folder.string());
  EXPECT_TRUE(reused["created"].is_number_integer());
  // A reused result is a job of its own with a new id, finished from the start, that points at the
  // first job's folder.
  EXPECT_NE(reused["id"], queued["id"]);
  const host::Json fresh = stems::stems_separate(
      separate_request(body, {{"name", "My Song"}, {"mode", "4fast"}, {"fresh", "1"}}));
  EXPECT_EQ(fresh["state"], "queued");
  EXPECT_EQ(wait_until_finished(fresh["id"])["folder"],
            (stems_root() / "My Song (4 stems fast) 2").string());
}

TEST_F(SeparationCommands, SecondJobQueuesBehindTheFirst) {
  install_gated_separator();
  const fs::path gate = root / "gate";
  // The first job's launch returns only once its thread holds the tool, and the answer is still
  // the job as it was registered.
  const host::Json first =
      stems::stems_separate(separate_request(text_body(gate.string()), {{"name", "One"}}),
                            [](std::function<void()> body) {
                              stems::launch_detached(std::move(body));
                              EXPECT_TRUE(eventually(tool_busy));
                            });
  EXPECT_EQ(first["state"], "queued");
  // The device comes from the script, which here reports the permissions of its input file. Once
  // it is there, the script itself is running and not just the thread.
  ASSERT_TRUE(eventually([&] { return stems::stems_job(first["id"]).contains("device"); }));
  EXPECT_EQ(stems::stems_job(first["id"])["state"], "running");
  EXPECT_EQ(stems::stems_job(first["id"])["device"], "0o600");  // the input is the user's alone

  // Jobs take the tool in whatever order their threads reach it, so the second is asked for only
  // once the first runs; its answer comes once its thread is on its way to the tool.
  std::promise<void> second_started;
  // Both requests carry the same bytes, so fresh keeps the second from being answered with an
  // earlier result.
  const host::Json second = stems::stems_separate(
      separate_request(text_body(gate.string()), {{"name", "Two"}, {"fresh", "1"}}),
      [&](std::function<void()> body) {
        stems::launch_detached([&second_started, body = std::move(body)] {
          // Signals before body, because body blocks on the tool lock. Capturing the promise by
          // reference works because the test waits for its future before going on.
          second_started.set_value();
          body();
        });
      });
  EXPECT_EQ(second["state"], "queued");
  second_started.get_future().wait();
  // The gate is still closed, so the first job must hold the tool and this check cannot race with
  // its end.
  EXPECT_EQ(stems::stems_job(second["id"])["state"], "queued");
  EXPECT_TRUE(tool_busy());
  // One input for each job: the waiting job's audio is already on disk.
  EXPECT_EQ(files_in_temp(), 2u);

  // Both scripts watch the same gate, so opening it once lets the first job finish and then the
  // second.
  write_text(gate, "");
  EXPECT_EQ(wait_until_finished(first["id"])["state"], "done");
  const host::Json second_done = wait_until_finished(second["id"]);
  EXPECT_EQ(second_done["state"], "done");
  EXPECT_EQ(second_done["device"], "0o600");
  EXPECT_TRUE(temp_emptied());
}

TEST_F(SeparationCommands, AToolThatStopsAnsweringEndsTheJobAndFreesTheTool) {
  install_stems_python();
  use_script(fixtures / "report_pid_then_sleep.py", "separate.py");
  use_script(fixtures / "tool_fixture.py", "tool_fixture.py");
  // Shortens the time the tool may stay silent to 0.3 seconds, which the sleeping script outlasts.
  setenv("SONAVELL_TOOL_STALL_SECONDS", "0.3", 1);
  const host::Json job =
      stems::stems_separate(separate_request(text_body("audio"), {{"name", "x"}}));
  const host::Json ended = wait_until_finished(job["id"]);
  EXPECT_EQ(ended["state"], "error");
  EXPECT_EQ(ended["error"], "The tool stopped answering");
  // These two are checked once and not polled, so the process must be gone and the lock free
  // before the job is marked as ended. Only the input may go later.
  EXPECT_FALSE(addon_tool_running());
  EXPECT_FALSE(tool_busy());
  EXPECT_TRUE(temp_emptied());
}

TEST_F(SeparationCommands, JobWhoseThreadCannotStartEndsInError) {
  install_gated_separator();
  const host::Json answer = stems::stems_separate(
      separate_request(text_body(""), {{"name", "x"}}), [](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      });
  EXPECT_EQ(answer["state"], "error");
  // Only the beginning is compared, because the rest is the system's own text.
  EXPECT_EQ(answer["error"].get<std::string>().rfind("Could not start the separation: ", 0), 0u);
  EXPECT_EQ(stems::stems_job(answer["id"])["state"], "error");
  // No thread ever ran, so the input has to be gone by the time the answer comes, and the count is
  // not polled.
  EXPECT_EQ(files_in_temp(), 0u);
}

TEST_F(SeparationCommands, RefusalsBeforeAnythingIsWritten) {
  const auto message = [](const host::Request& request) {
    return failure_of([&] { stems::stems_separate(request); });
  };
  // Nothing is installed yet, so this answer shows that the mode is checked before the add-on.
  // Modes are compared with their case, hence "4FAST" is unknown too.
  EXPECT_EQ(message(separate_request(text_body("x"), {{"mode", "5"}})), "unknown separation mode");
  EXPECT_EQ(message(separate_request(text_body("x"), {{"mode", "4FAST"}})),
            "unknown separation mode");
  EXPECT_EQ(message(separate_request(text_body("x"), {})).rfind("Stem separation is an add-on", 0),
            0u);

  install_stems_python();
  use_script(fixtures / "silent_exit.py", "separate.py");  // its check prints nothing
  // The script's output follows the colon, and here there is none.
  EXPECT_EQ(message(separate_request(text_body("x"), {})), "Demucs did not load: ");

  fs::remove(resources / "separate.py");
  use_script(fixtures / "gated.py", "separate.py");
  // A JSON body in place of bytes is refused with the add-on in place, and leaves no input file.
  EXPECT_EQ(message({"stems_separate", host::Json::object(), {}}), "expected file data");
  EXPECT_EQ(files_in_temp(), 0u);

  // The temporary folder does not exist, so writing the input is the step that fails.
  setenv("TMPDIR", (root / "missing").c_str(), 1);
  EXPECT_EQ(message(separate_request(text_body("x"), {})),
            "Could not write the audio: No such file or directory");
}

TEST_F(SeparationCommands, UppercaseFormatMeansWavAndFilesNeedAFinishedJob) {
  install_gated_separator();
  const fs::path gate = root / "gate";
  const host::Json job =
      stems::stems_separate(separate_request(text_body(gate.string()), {{"format", "MP3"}}));
  // The format is matched with its case, so "MP3" falls back to wav. Without headers the name is
  // "song" and the mode "4".
  EXPECT_EQ(job["ext"], "wav");
  EXPECT_EQ(job["name"], "song");
  EXPECT_EQ(job["mode"], "4");
  // The gate is still closed, so the job cannot have finished and its files are held back.
  EXPECT_EQ(failure_of([&] { stems::stems_file(job["id"], "vocals"); }), "stem not ready");
  write_text(gate, "");
  ASSERT_EQ(wait_until_finished(job["id"])["state"], "done");
  EXPECT_EQ(stems::stems_file(job["id"], "vocals"), text_body("vocals"));
  // Asking for a finished job does not change it, so two answers are equal.
  EXPECT_EQ(stems::stems_job(job["id"]), stems::stems_job(job["id"]));
}

TEST_F(SeparationCommands, UnknownJobsAndMissingStems) {
  EXPECT_EQ(failure_of([] { stems::stems_job("nope"); }), "no such job");
  EXPECT_EQ(failure_of([] { stems::stems_file("nope", "vocals"); }), "no such job");

  install_stems_python();
  use_script(fixtures / "done_missing_stem.py", "separate.py");
  use_script(fixtures / "tool_fixture.py", "tool_fixture.py");
  const host::Json job = stems::stems_separate(separate_request(text_body("x"), {}));
  ASSERT_EQ(wait_until_finished(job["id"])["state"], "done");
  // The finished job names drums but the file is missing, so the system's text comes through. Bass
  // was not named at all and counts as not ready.
  EXPECT_EQ(failure_of([&] { stems::stems_file(job["id"], "drums"); }),
            "No such file or directory");
  EXPECT_EQ(failure_of([&] { stems::stems_file(job["id"], "bass"); }), "stem not ready");

  // A job that failed keeps the stems its DONE line named, but hands none of them out.
  fs::remove(resources / "separate.py");
  use_script(fixtures / "crash_after_done.py", "separate.py");
  // The body differs from the "x" above, so the finished result of that job cannot be reused here.
  const host::Json crashed = stems::stems_separate(separate_request(text_body("y"), {}));
  const host::Json failed = wait_until_finished(crashed["id"]);
  EXPECT_EQ(failed["state"], "error");
  EXPECT_EQ(failed["error"], "separation failed");
  EXPECT_EQ(failed["stems"], host::Json({"vocals"}));
  EXPECT_FALSE(failed.contains("files"));
  EXPECT_EQ(failure_of([&] { stems::stems_file(crashed["id"], "vocals"); }), "stem not ready");
}

}  // namespace
