// Running a script in the first terminal emulator on PATH, with fake terminals that record the
// words they were started with.
#include "shell/terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_failure.h"
#include "support/eventually.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using home_test::read_text;
using home_test::write_text;
using host_test::eventually;
using host_test::failure_of;

// PATH belongs to the whole process, so each test points it at its own bin folder and TearDown
// puts the old value back.
class Terminal : public home_test::TempHome {
 protected:
  fs::path bin;
  fs::path script;
  std::string saved_path;

  void SetUp() override {
    TempHome::SetUp();
    bin = root / "bin";
    fs::create_directories(bin);
    // Blanks, quotes and backslashes in the path reach the terminal unchanged.
    script = root / "my \"apps\" \\ it's" / "Install Stem Separation.command";
    write_text(script, "echo installing\n");
    saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Only the fake terminals: the machine's own (x-terminal-emulator comes with xterm) stay out.
    setenv("PATH", bin.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    TempHome::TearDown();
  }

  // A terminal emulator that records its arguments, NUL-separated in "{name}.argv" beside it.
  void fake_terminal(const std::string& name) const {
    const fs::path program = bin / name;
    // The record is written under another name and then renamed, so an .argv file is complete as
    // soon as it exists. The full path to mv is needed because PATH holds only the fake terminals.
    write_text(program,
               "#!/bin/sh\n"
               "for word in \"$@\"; do printf '%s\\0' \"$word\"; done > \"$0.part\"\n"
               "/bin/mv \"$0.part\" \"$0.argv\"\n");
    fs::permissions(program, fs::perms::owner_all);
  }
  std::vector<std::string> recorded_argv(const std::string& name) const {
    std::vector<std::string> words;
    std::istringstream text(read_text(bin / (name + ".argv")));
    // Each word ends with a NUL, so blanks and newlines inside words survive and no empty word
    // follows the last one.
    for (std::string word; std::getline(text, word, '\0');) words.push_back(word);
    return words;
  }
};

TEST_F(Terminal, RunsTheScriptWithBashInTheFirstTerminalFound) {
  // Each case drops the winner of the one before, which pins the order of preference:
  // x-terminal-emulator, gnome-terminal, konsole, xfce4-terminal, xterm. The lists start with
  // xterm, the last choice.
  const struct {
    std::vector<std::string> terminals;  // on PATH
    const char* started;
    const char* run_option;
  } cases[] = {
      {{"xterm", "konsole", "x-terminal-emulator", "gnome-terminal"}, "x-terminal-emulator", "-e"},
      {{"xterm", "konsole", "gnome-terminal"}, "gnome-terminal", "--"},
      {{"xterm", "xfce4-terminal", "konsole"}, "konsole", "-e"},
      {{"xterm", "xfce4-terminal"}, "xfce4-terminal", "-x"},
      {{"xterm"}, "xterm", "-e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.started);
    // Clears the terminals and records of the previous case, which could otherwise be picked or
    // mistaken for new ones.
    fs::remove_all(bin);
    fs::create_directories(bin);
    for (const auto& name : c.terminals) fake_terminal(name);
    shell::open_in_terminal_emulator(script);
    // The terminal runs as a separate process, so its record may appear only after the call has
    // returned.
    ASSERT_TRUE(eventually([&] { return fs::exists(bin / (std::string(c.started) + ".argv")); }));
    EXPECT_EQ(recorded_argv(c.started),
              (std::vector<std::string>{c.run_option, "bash", script.string()}));
    for (const auto& name : c.terminals) {
      if (name != c.started) {
        EXPECT_FALSE(fs::exists(bin / (name + ".argv"))) << name;
      }
    }
  }
}

TEST_F(Terminal, WithoutOneTheFailureQuotesTheScriptToRunByHand) {
  // The bin folder is empty here, so no terminal is found. Inside single quotes only the
  // apostrophe needs care: it's becomes it'\''s, which closes the quotes, adds an escaped
  // apostrophe and opens them again. Double quotes, blanks and the backslash stay as they are.
  EXPECT_EQ(failure_of([&] { shell::open_in_terminal_emulator(script); }),
            "No terminal window could be opened. Open a terminal and run: bash '" + root.string() +
                "/my \"apps\" \\ it'\\''s/Install Stem Separation.command'");
}

}  // namespace
