/*
 * Runs the voice tools on small fixture scripts and checks the result, the progress shown, the
 * failure message and what a run leaves behind. A run is handed a temporary input file, waits for
 * the tool lock shared by the process, resets the progress, and then starts the script with the
 * voice add-on's Python. Progress is also shared by the process and keeps its last value after a
 * run. That is why several tests look at the lock and the temp folder once a run has failed.
 */
#include "voice/voice_runners.h"

#include <mutex>
#include <thread>

#include "addons/tool_lock.h"
#include "support/addon_test_support.h"
#include "voice/voice_progress.h"

namespace {

using addon_test::AddonTest;
using addon_test::eventually;
using addon_test::failure_of;
using addon_test::fixtures;
namespace fs = std::filesystem;

class VoiceRunners : public AddonTest {
 protected:
  void SetUp() override {
    AddonTest::SetUp();
    install_voice_python();
  }
  // Makes a new file at each call, which the run takes over. The checks that no files are left in
  // temp rely on the run deleting it, on failure as well.
  static addons::TempInput input() { return addons::TempInput::write("tool-", {'w', 'a', 'v'}); }
  static fs::path fixture(const char* name) { return fixtures / name; }
};

TEST_F(VoiceRunners, ReportOnlyToolSucceedsWithDoneValue) {
  const host::Json result = voice::run_tool(fixture("voice_report.py"), input(), std::nullopt, {});
  // Without an output path "path" is null, and the run counts as a success although no file was
  // written.
  EXPECT_EQ(result, (host::Json{{"path", nullptr}, {"done", {{"notes", 3}}}}));
  EXPECT_EQ(voice::voice_progress(), 0.42);
  EXPECT_EQ(files_in_temp(), 0u);
}

TEST_F(VoiceRunners, ToolMustWriteItsOutputFile) {
  const fs::path out = root / "clean.wav";
  // The script ends without writing the file here, which alone makes the run fail. With --write
  // the same call succeeds, which also shows that extra arguments reach the script.
  EXPECT_EQ(failure_of([&] { voice::run_tool(fixture("voice_report.py"), input(), out, {}); }),
            "the tool failed");
  const host::Json result = voice::run_tool(fixture("voice_report.py"), input(), out, {"--write"});
  EXPECT_EQ(result["path"], out.string());
}

TEST_F(VoiceRunners, ProgressValues) {
  // Numbers outside 0 to 1 are shown as they are, not clamped. Text that is no number shows 0,
  // while nan and inf, which JSON can't express as numbers, show null.
  const struct {
    const char* rest;
    host::Json shown;
  } cases[] = {
      {"0.42", 0.42}, {"1.7", 1.7}, {"-0.5", -0.5}, {"soon", 0}, {"nan", nullptr}, {"inf", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    // No case expects 0.99, so a value left from before the run would be noticed.
    voice::set_voice_progress(0.99);
    voice::run_tool(fixture("voice_report.py"), input(), std::nullopt, {"--value", c.rest});
    EXPECT_EQ(voice::voice_progress(), c.shown);
  }
}

TEST_F(VoiceRunners, ArgumentListsWithPlainNumbers) {
  const fs::path script = fixture("voice_echo.py");
  addons::TempInput in = input();
  // The path has to be read before the input is moved into the run.
  const std::string in_path = in.path().string();
  const host::Json harmony =
      voice::run_harmony(script, std::move(in), {root / "out", "Lead", 9, "minor", "3,5", 0.33});
  EXPECT_EQ(harmony, host::Json({"--input", in_path, "--outdir", (root / "out").string(), "--name",
                                 "Lead", "--key", "9", "--scale", "minor", "--voices", "3,5",
                                 "--looseness", "0.33"}));

  // Whole values get no decimal point, and 1e21 is written out in digits, where printf's %g would
  // give "1e+21".
  const struct {
    double value;
    const char* text;
  } numbers[] = {{0.5, "0.5"}, {0.33, "0.33"},   {40, "40"},
                 {100, "100"}, {-2.25, "-2.25"}, {1e21, "1000000000000000000000"}};
  for (const auto& n : numbers) EXPECT_EQ(voice::decimal_text(n.value), n.text);
}

TEST_F(VoiceRunners, FailuresAndTheirMessages) {
  const fs::path out = root / "changed.wav";
  // voice_echo.py exits cleanly but writes no output: the voice changer's fixed text.
  EXPECT_EQ(failure_of([&] {
              voice::run_voice_change(fixture("voice_echo.py"), input(),
                                      {out, root / "m.pth", -3, 0.5, 0.33, std::nullopt});
            }),
            "voice change failed");
  EXPECT_EQ(
      failure_of([&] {
        // This message is the tool's own text, five lines joined by newlines, unlike the fixed
        // sentences of the cases around it.
        voice::run_autotune(fixture("stderr_only.py"), input(), {out, 0, "major", 40, 0.5, true});
      }),
      "two\nthree\nfour\nfive\nsix");
  EXPECT_EQ(failure_of([&] {
              voice::run_harmony(fixture("voice_done_broken.py"), input(),
                                 {root, "x", 0, "major", "3", 0.5});
            }),
            "making harmonies failed");
  EXPECT_EQ(failure_of(
                [&] { voice::run_tool(fixture("error_json_last.py"), input(), std::nullopt, {}); }),
            "the model é failed");
  EXPECT_EQ(files_in_temp(), 0u);
  // Trying the lock rather than waiting for it makes a lock still held by a failed run fail the
  // test instead of hanging it.
  std::unique_lock lock(addons::tool_lock(), std::try_to_lock);
  EXPECT_TRUE(lock.owns_lock());
}

TEST_F(VoiceRunners, AToolThatStopsAnsweringFailsTheRunAndFreesTheTool) {
  // Cuts the allowed silence to 0.3 seconds, so that the sleeping script is given up on quickly.
  setenv("SONAVELL_TOOL_STALL_SECONDS", "0.3", 1);
  EXPECT_EQ(failure_of([&] {
              voice::run_tool(fixture("report_pid_then_sleep.py"), input(), std::nullopt, {});
            }),
            "The tool stopped answering");
  // The process itself has to be gone, not just no longer waited for.
  EXPECT_FALSE(addon_tool_running());
  EXPECT_EQ(files_in_temp(), 0u);
  std::unique_lock lock(addons::tool_lock(), std::try_to_lock);
  EXPECT_TRUE(lock.owns_lock());
}

TEST_F(VoiceRunners, PythonThatCannotStartLeavesNoInputBehind) {
  // A file overwritten in place keeps its mode. Removing it first makes the new one lack execute
  // permission, hence "Permission denied".
  fs::remove(addon_home() / "voice-venv" / "bin" / "python");
  addon_test::write_text(addon_home() / "voice-venv" / "bin" / "python", "not a program");
  EXPECT_EQ(failure_of([&] {
              voice::run_voice_change(
                  fixture("voice_echo.py"), input(),
                  {root / "o.wav", root / "m.pth", 0, 0.5, 0.5, root / "i.index"});
            }),
            "Could not start the voice changer: Permission denied");
  EXPECT_EQ(files_in_temp(), 0u);
}

TEST_F(VoiceRunners, WaitsForTheToolLockBeforeResettingProgress) {
  std::unique_lock busy(addons::tool_lock());
  voice::set_voice_progress(0.77);
  std::thread run([&] {
    voice::run_tool(fixture("voice_report.py"), input(), std::nullopt, {"--value", "0.25"});
  });
  // Waits until the run is queued for the lock. Checking the progress earlier could pass simply
  // because the thread had not got that far.
  ASSERT_TRUE(eventually([] { return addons::tool_lock().waiting() == 1; }));
  EXPECT_EQ(voice::voice_progress(), 0.77);  // waiting for the lock, not reset
  // Must come before the join, since the run can't finish while this thread holds the lock.
  busy.unlock();
  run.join();
  EXPECT_EQ(voice::voice_progress(), 0.25);
}

}  // namespace
