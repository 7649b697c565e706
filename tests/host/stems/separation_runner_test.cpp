/*
 * Runs separations with Python fixture scripts and checks what they leave in the job, the index,
 * the stems folder and the tool lock. The test class links an interpreter and writes an input file
 * before each test. Each test then goes through run(), which makes a new job, calls the runner
 * directly and hands back a snapshot together with the failure message. Since no job thread is
 * involved, a failed job still reads "running" afterwards.
 */
#include "stems/separation_runner.h"

#include <mutex>

#include "addons/tool_lock.h"
#include "stems/stems_index.h"
#include "support/addon_test_support.h"

namespace {

using addon_test::AddonTest;
using addon_test::fixtures;
using addon_test::write_text;
namespace fs = std::filesystem;

class SeparationRunner : public AddonTest {
 protected:
  // The base class has to go first: it sets `root` and the folders that the next steps write into.
  void SetUp() override {
    AddonTest::SetUp();
    install_stems_python();
    input = root / "input.wav";
    write_text(input, "audio");
  }

  // The index key is made from the fixture's name, so done_lists.py is recorded under
  // "key-done_lists.py". `failure` is overwritten by each run and is empty after a success. The
  // result is a snapshot because the shared job ends with this call.
  stems::StemJob run(const std::string& fixture, std::optional<std::string>& failure,
                     const std::string& mode = "4", const std::string& ext = "wav") {
    stems::SharedJob job(stems::new_stem_job("My Song", mode, "label", "queued", ext));
    failure = stems::run_separation("key-" + fixture, job, input, fixtures / fixture, mode);
    return job.snapshot();
  }

  fs::path input;
};

TEST_F(SeparationRunner, FaultsEndInTheRightMessageAndFreeTheLock) {
  const struct {
    const char* fixture;
    std::optional<std::string> failure;
    double progress;
    std::vector<std::string> stems;
  } cases[] = {
      {"progress_forms.py", "separation failed", 0.5, {}},
      {"error_json_last.py", "the model é failed", 0, {}},
      {"error_plain_last.py", "\"unterminated", 0, {}},
      {"stderr_only.py", "two\nthree\nfour\nfive\nsix", 0, {}},
      {"crash_after_done.py", "separation failed", 0, {"vocals"}},
      {"done_then_empty.py", "separation failed", 0, {}},
      {"silent_exit.py", "separation failed", 0, {}},
      {"done_lists.py", std::nullopt, 1, {"vocals", "drums"}},
      {"megabyte_stderr.py", std::nullopt, 1, {"vocals"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::optional<std::string> failure;
    const stems::StemJob job = run(c.fixture, failure);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(job.progress, c.progress);
    // Stems alone do not mean success: crash_after_done.py fails and still leaves "vocals" in the
    // job. The folder is set only for the cases that succeed.
    EXPECT_EQ(job.stems, c.stems);
    EXPECT_EQ(job.state, c.failure ? "running" : "done");  // the job's thread records errors
    EXPECT_EQ(job.folder.has_value(), !c.failure);
    // Trying instead of waiting turns a lock that was kept into a failed check, not a hang. The
    // guard ends with each round, so the next run finds the lock free.
    std::unique_lock lock(addons::tool_lock(), std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock());
  }
}

TEST_F(SeparationRunner, LineThatIsNotUtf8EndsTheReading) {
  std::optional<std::string> failure;
  const stems::StemJob job = run("non_utf8_line.py", failure);
  // The lines after the bad one were never seen; the tool then failed writing to a closed pipe.
  EXPECT_EQ(job.progress, 0.3);
  EXPECT_TRUE(job.stems.empty());
  ASSERT_TRUE(failure.has_value());
  // Only the exception's name is looked for, since the text around it comes from Python.
  EXPECT_NE(failure->find("BrokenPipeError"), std::string::npos) << *failure;
}

TEST_F(SeparationRunner, SuccessFillsTheJobAndTheIndex) {
  std::optional<std::string> failure;
  const stems::StemJob job = run("done_lists.py", failure, "4fast", "mp3");
  ASSERT_FALSE(failure) << *failure;
  const fs::path folder = stems_root() / "My Song (4 stems fast, mp3)";
  EXPECT_EQ(job.folder, folder.string());
  // The map orders the files by stem name, while the index entry below keeps the stems as a list
  // with vocals before drums.
  const std::map<std::string, std::string> files{{"drums", (folder / "drums.mp3").string()},
                                                 {"vocals", (folder / "vocals.mp3").string()}};
  EXPECT_EQ(job.files, files);
  const host::Json entry = stems::read_stems_index()["key-done_lists.py"];
  EXPECT_EQ(
      entry,
      (host::Json{{"ext", "mp3"}, {"folder", folder.string()}, {"stems", {"vocals", "drums"}}}));
  // The same song again goes to the next free folder.
  run("done_lists.py", failure, "4fast", "mp3");
  // The first run left its folder in place, so the second one gets the same name with " 2" added.
  EXPECT_TRUE(fs::exists(stems_root() / "My Song (4 stems fast, mp3) 2" / "vocals.mp3"));
}

TEST_F(SeparationRunner, ArgumentListPerMode) {
  const struct {
    const char* mode;
    const char* ext;
    // The arguments after --input and --out. Modes 2 and 4 use the same model and differ by
    // --two-stems, which is expected for mode 2 alone.
    std::vector<std::string> tail;
  } cases[] = {
      {"2", "wav", {"--model", "htdemucs_ft", "--format", "wav", "--two-stems"}},
      {"4", "mp3", {"--model", "htdemucs_ft", "--format", "mp3"}},
      {"4fast", "wav", {"--model", "htdemucs", "--format", "wav"}},
      {"6", "wav", {"--model", "htdemucs_6s", "--format", "wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::optional<std::string> failure;
    // The script's argument list comes back as JSON in the failure message, so this test relies on
    // the run failing.
    run("echo_arguments.py", failure, c.mode, c.ext);
    ASSERT_TRUE(failure.has_value());
    const auto* mode = stems::separation_mode(c.mode);
    // The label covers mode and format: mode 4 with mp3 gives "My Song (4 stems, mp3)".
    std::vector<std::string> expected{
        "--input", input.string(), "--out",
        (stems_root() / ("My Song (" + stems::folder_label(*mode, c.ext) + ")")).string()};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(host::Json::parse(*failure), host::Json(expected));
  }
}

TEST_F(SeparationRunner, InterpreterThatCannotStart) {
  // The link has to go before the write. Writing through it would aim at the system's own Python.
  fs::remove(addon_home() / "venv" / "bin" / "python");
  // The new file has no execute permission, so starting it fails with "Permission denied" before
  // any script is run.
  write_text(addon_home() / "venv" / "bin" / "python", "not a program");
  std::optional<std::string> failure;
  const stems::StemJob job = run("silent_exit.py", failure);
  EXPECT_EQ(failure, "Could not start Demucs: Permission denied");
  // The lock must also be free again when no process was ever started.
  std::unique_lock lock(addons::tool_lock(), std::try_to_lock);
  EXPECT_TRUE(lock.owns_lock());
}

}  // namespace
