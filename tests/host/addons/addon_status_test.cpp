/*
 * Tests how an add-on's check script is run and how its answer becomes the status shown for stem
 * separation. The probe tests feed small Python sources to the system interpreter and look at the
 * last output line and the error tail. The status tests build the add-on's folders step by step in
 * the fixture's private home and read the resulting JSON. A ready status is cached for the whole
 * process, so these tests clear the cache before they start.
 */
#include "addons/addon_status.h"

#include <future>

#include "addons/check_probe.h"
#include "support/addon_test_support.h"

namespace {

using addon_test::AddonTest;
using addon_test::write_text;
namespace fs = std::filesystem;

class CheckProbe : public AddonTest {
 protected:
  // Writes the source over the same check.py in the test's root on each call and runs it with the
  // system's Python, without any add-on being installed.
  addons::CheckProbe probe(const std::string& python_source) {
    const fs::path script = root / "check.py";
    write_text(script, python_source);
    return addons::run_check_probe("/usr/bin/python3", script);
  }
};

// The last line alone decides: a report followed by exit status 4 still counts as ready, while an
// empty line after the report does not. ok must be the JSON value true, not the string. Line ends,
// CRLF included, are stripped from last_line.
TEST_F(CheckProbe, ReadyOnlyWhenTheLastLineSaysOkTrue) {
  const struct {
    const char* what;
    const char* source;
    bool ready;
    const char* last_line;
  } cases[] = {
      {"ready with a final break", "print('log'); print('{\"ok\": true}')", true, "{\"ok\": true}"},
      {"ready, then a failing status", "print('{\"ok\": true, \"device\": \"cuda\"}'); exit(4)",
       true, "{\"ok\": true, \"device\": \"cuda\"}"},
      {"crlf line end", "import sys; sys.stdout.write('{\"ok\": true}\\r\\n')", true,
       "{\"ok\": true}"},
      {"ok as a string", "print('{\"ok\": \"true\"}')", false, "{\"ok\": \"true\"}"},
      {"empty line after the report", "print('{\"ok\": true}'); print()", false, ""},
      {"not JSON", "print('torch not found')", false, "torch not found"},
      {"no output", "pass", false, ""},
      {"reads no input",
       "import sys; print('{\"ok\": %s}' % ('true' if sys.stdin.read() == '' else 'false'))", true,
       "{\"ok\": true}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const addons::CheckProbe result = probe(c.source);
    EXPECT_EQ(result.ready(), c.ready);
    EXPECT_EQ(result.last_line, c.last_line);
  }
}

TEST_F(CheckProbe, ErrorTailIsTheLast300Characters) {
  // Writes 800 characters, of which the last 300 are 299 times é and the bad byte. é takes two
  // bytes, so a tail cut by bytes would come out too short.
  const addons::CheckProbe result =
      probe("import sys; sys.stderr.buffer.write(b'x' * 500 + 'é'.encode() * 299 + b'\\xff')");
  std::string expected;
  for (int i = 0; i < 299; ++i) expected += "é";
  EXPECT_EQ(result.error_tail, expected + "\xEF\xBF\xBD");  // the bad byte, replaced, counts too
}

using StemsStatus = AddonTest;

// One sequence in which each step changes the files left by the step before, so the order of the
// blocks matters.
TEST_F(StemsStatus, FormsOfTheStatus) {
  addons::clear_stems_status_cache();
  const host::Json missing = addons::stems_addon_status();
  EXPECT_EQ(missing["available"], false);
  EXPECT_EQ(missing["installable"], "stems");

  install_stems_python();
  // Standard output holds no JSON report, so the reason is taken from what the script wrote to
  // standard error.
  write_text(resources / "separate.py", "import sys; sys.stderr.write('no torch'); print('x')");
  EXPECT_EQ(addons::stems_addon_status(),
            (host::Json{{"available", false}, {"reason", "Demucs did not load: no torch"}}));

  // The script's own "available" is 0, yet the status must say true: that field is set from the
  // probe, while the other fields are passed through.
  write_text(resources / "separate.py",
             "print('{\"ok\": true, \"device\": \"cuda\", \"gpu\": \"G1\", \"available\": 0}')");
  const host::Json ready{{"available", true}, {"device", "cuda"}, {"gpu", "G1"}, {"ok", true}};
  EXPECT_EQ(addons::stems_addon_status(), ready);
  fs::remove(resources / "separate.py");
  EXPECT_EQ(addons::stems_addon_status(), ready);  // cached once ready
  addons::clear_stems_status_cache();
  EXPECT_EQ(addons::stems_addon_status()["available"], false);

  write_text(resources / "separate.py", "import time; time.sleep(600)");
  // Shortens the stall limit to 0.3 s, so the script sleeping for ten minutes is given up quickly.
  setenv("SONAVELL_TOOL_STALL_SECONDS", "0.3", 1);
  EXPECT_EQ(addons::stems_addon_status()["reason"],
            "Demucs check failed: The tool stopped answering");
  EXPECT_FALSE(addon_tool_running());

  // The link has to go first, or the write would follow it to the system's interpreter. The new
  // file is not executable, so starting it fails with "Permission denied".
  fs::remove(addon_home() / "venv" / "bin" / "python");
  write_text(addon_home() / "venv" / "bin" / "python", "");
  EXPECT_EQ(addons::stems_addon_status()["reason"], "Demucs check failed: Permission denied");
}

TEST_F(StemsStatus, InstallerMakesAnEnvironmentWhoseCheckIsReady) {
  addons::clear_stems_status_cache();
  platform.folder = addon_test::shipped_resources;
  // The quotes are needed for the spaces in the script name, and input from /dev/null keeps a
  // prompt from waiting. The fixture's HOME and XDG variables send the installation into the
  // temporary home.
  const std::string command =
      "bash '" + (addon_test::shipped_resources / "Install Stem Separation.command").string() +
      "' </dev/null >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::exists(addon_home() / "venv" / "bin" / "python"));
  const host::Json status = addons::stems_addon_status();
  EXPECT_EQ(status["available"], true) << status.dump();
  EXPECT_EQ(status["standin"], true);
  EXPECT_EQ(status["device"], "cpu");
}

// Holds a probe open with two files: the script creates started, then waits until gate exists.
// Clearing the cache must finish in between.
TEST_F(StemsStatus, TheCacheIsFreeWhileAProbeRuns) {
  addons::clear_stems_status_cache();
  install_stems_python();
  const fs::path started = root / "started", gate = root / "gate";
  write_text(resources / "separate.py",
             "import os, time\n"
             "open('" +
                 started.string() +
                 "', 'w').close()\n"
                 "while not os.path.exists('" +
                 gate.string() +
                 "'): time.sleep(0.01)\n"
                 "print('{\"ok\": true}')\n");
  // The explicit async policy starts the call at once on its own thread; a deferred one would not
  // run until get().
  auto probing = std::async(std::launch::async, addons::stems_addon_status);
  ASSERT_TRUE(addon_test::eventually([&] { return fs::exists(started); }));
  auto clearing = std::async(std::launch::async, addons::clear_stems_status_cache);
  // The gate is still closed here, so a cache lock held during the probe would make this wait time
  // out.
  EXPECT_EQ(clearing.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  write_text(gate, "");
  EXPECT_EQ(probing.get()["available"], true);
}

}  // namespace
