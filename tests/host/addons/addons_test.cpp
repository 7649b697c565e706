// Installing the add-ons in a terminal window and removing them again.
#include <unistd.h>

#include <optional>

#include "addons/addon_install.h"
#include "addons/addon_removal.h"
#include "addons/addon_status.h"
#include "addons/tool_lock.h"
#include "stems/separation_commands.h"
#include "stems/stem_job.h"
#include "support/addon_test_support.h"
#include "support/file_tree.h"
#include "voice/voice_status.h"

namespace {

using addon_test::AddonTest;
using addon_test::eventually;
using addon_test::failure_of;
using addon_test::fixtures;
using addon_test::write_text;
namespace fs = std::filesystem;

// A platform that records each script it is asked to run in a terminal, or fails with
// `terminal_failure` when that is set.
class TerminalRecorder : public addon_test::ResourcePlatform {
 public:
  // Filled in call order, so a test can compare the whole list with what it expects.
  std::vector<fs::path> started;
  std::optional<std::string> terminal_failure;

  // The failure is thrown before the script is recorded, so `started` holds just the scripts whose
  // terminal did open.
  void open_in_terminal(const fs::path& script) override {
    if (terminal_failure) throw host::CommandError(*terminal_failure);
    started.push_back(script);
  }
};

// Puts the recorder in place of the platform, so an installation can be checked by its script's
// path without running the script.
class AddonsInstall : public AddonTest {
 protected:
  TerminalRecorder terminal;

  // The base set-up comes first, as the recorder takes its folder from `resources`. The platform
  // is held by reference: the tests read `started` from this same object afterwards.
  void SetUp() override {
    AddonTest::SetUp();
    terminal.folder = resources;
    host::set_platform(terminal);
  }
  // Makes the script that an installation looks for, since a missing one is refused. The content
  // does not matter here, as the recorder does not run it.
  fs::path installer(const std::string& title) const {
    const fs::path path = resources / (title + ".command");
    write_text(path, "echo installing\n");
    return path;
  }
};

TEST_F(AddonsInstall, EachKindRunsItsOwnInstallerInATerminal) {
  const struct {
    const char* kind;
    fs::path script;
  } cases[] = {
      {"stems", installer("Install Stem Separation")},
      {"voice", installer("Install Voice Changer")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Emptied for each kind, so the comparison below also shows that just one script was started.
    terminal.started.clear();
    addons::addons_install(c.kind);
    EXPECT_EQ(terminal.started, std::vector<fs::path>{c.script});
  }
}

// The refusals come in three steps: an unknown kind, which is matched with its case, then a script
// that is missing, then a terminal that does not open. The platform's own message reaches the
// caller unchanged.
TEST_F(AddonsInstall, Refusals) {
  EXPECT_EQ(failure_of([] { addons::addons_install("Stems"); }), "unknown add-on");
  EXPECT_EQ(failure_of([] { addons::addons_install("voice"); }),
            "\"Install Voice Changer.command\" is missing from the app's folder. Reinstalling "
            "Sonavell puts it back.");
  EXPECT_TRUE(terminal.started.empty());

  installer("Install Stem Separation");
  terminal.terminal_failure = "No terminal window could be opened.";
  EXPECT_EQ(failure_of([] { addons::addons_install("stems"); }),
            "No terminal window could be opened.");
}

// Installing the voice add-on clears the stems status too. A changed script makes the cache
// visible: its first output means ready, the second does not, and the answer turns once the cache
// has been cleared.
TEST_F(AddonsInstall, EitherKindMakesTheNextStemsStatusProbeAgain) {
  installer("Install Voice Changer");
  install_stems_python();
  write_text(resources / "separate.py", "print('{\"ok\": true}')");
  // The cache outlives a single test, so an answer left by an earlier one has to go before the
  // first probe.
  addons::clear_stems_status_cache();
  ASSERT_EQ(addons::stems_addon_status()["available"], true);
  write_text(resources / "separate.py", "print('gone')");
  EXPECT_EQ(addons::stems_addon_status()["available"], true);  // still the cached answer
  addons::addons_install("voice");
  EXPECT_EQ(addons::stems_addon_status()["reason"], "Demucs did not load: gone");
}

class AddonsRemove : public AddonTest {
 protected:
  void SetUp() override {
    AddonTest::SetUp();
    addons::clear_stems_status_cache();
  }
  // A file of `size` bytes.
  static void sized(const fs::path& path, std::size_t size) {
    write_text(path, std::string(size, 'x'));
  }
};

// The sum takes files by their content, links by their own size and folders as nothing. With L for
// the link it is 1010 + L for `venv`, then 7, 3, 20, 500, 2 and 40, so 1582 + L. The kept files
// have sizes of their own and would show in the total if they were counted.
TEST_F(AddonsRemove, DeletesTheSevenItemsAndAnswersTheirExactSize) {
  EXPECT_EQ(addons::addons_remove(), 0u);  // nothing installed

  const fs::path home = addon_home();
  const fs::path outside = root / "elsewhere";
  sized(outside / "big", 100000);
  sized(home / "venv" / "lib" / "torch.so", 1000);
  sized(home / "venv" / "lib" / "deep" / "more" / "x.py", 10);
  fs::create_directories(home / "venv" / "empty");
  fs::create_symlink(outside / "big", home / "venv" / "lib" / "link");  // counts as a link
  sized(home / "voice-venv" / "bin" / "python", 7);
  sized(home / "python", 3);  // a file where installers may leave a folder
  sized(home / "uv" / "uv", 20);
  sized(home / "models" / "htdemucs.th", 500);
  sized(home / "stems-index.json", 2);
  sized(home / "voice-install.log", 40);
  sized(home / "kept.txt", 1);
  sized(stems_root() / "Song (4 stems)" / "vocals.wav", 9);
  sized(music / "Corvessa Voices" / "Me" / "me.pth", 9);
  // On Linux a symbolic link's own size is the length of the path it stores, not the 100000 bytes
  // of its target.
  const std::uintmax_t link_size = (outside / "big").string().size();

  EXPECT_EQ(addons::folder_size(home / "venv"), 1010 + link_size);
  EXPECT_EQ(addons::addons_remove(), 1010 + link_size + 7 + 3 + 20 + 500 + 2 + 40);
  // Asked of the entry itself: a check that follows links would take a dangling link left behind
  // for a deleted one.
  for (const char* item :
       {"venv", "voice-venv", "python", "uv", "models", "stems-index.json", "voice-install.log"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / item))) << item;
  EXPECT_TRUE(fs::exists(home / "kept.txt"));
  EXPECT_TRUE(fs::exists(stems_root() / "Song (4 stems)" / "vocals.wav"));
  EXPECT_TRUE(fs::exists(music / "Corvessa Voices" / "Me" / "me.pth"));
  EXPECT_EQ(fs::file_size(outside / "big"), 100000u);
  // Items that are already gone are no failure and add nothing.
  EXPECT_EQ(addons::addons_remove(), 0u);
}

// The links are removed and counted by the length of their stored paths. The 50 and 70 bytes
// behind the first are neither counted nor deleted, and the second has to be found although its
// target does not exist.
TEST_F(AddonsRemove, ALinkedItemGoesButItsTargetIsNeverEntered) {
  const fs::path own_env = root / "my-env";
  sized(own_env / "bin" / "python", 50);
  sized(own_env / "lib" / "site.py", 70);
  fs::create_directories(addon_home());
  fs::create_symlink(own_env, addon_home() / "venv");
  fs::create_symlink(root / "nowhere", addon_home() / "models");  // dangling

  EXPECT_EQ(addons::addons_remove(), own_env.string().size() + (root / "nowhere").string().size());
  EXPECT_FALSE(fs::exists(fs::symlink_status(addon_home() / "venv")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(addon_home() / "models")));
  EXPECT_EQ(fs::file_size(own_env / "bin" / "python"), 50u);
  EXPECT_EQ(fs::file_size(own_env / "lib" / "site.py"), 70u);
}

// A removal needs the tool lock and is refused, not made to wait, while a separation holds it. The
// request's body is the gate's path, and the tool works until that file appears, so the test
// decides when it ends.
TEST_F(AddonsRemove, WhileAnAiToolRunsNothingIsDeleted) {
  install_gated_separator();
  const fs::path gate = root / "gate";
  const std::string gate_text = gate.string();
  const host::Json job = stems::stems_separate(
      {"stems_separate", host::Bytes(gate_text.begin(), gate_text.end()), {{"name", "Song"}}});
  // A reported device shows that the tool's process has started, so the removal below meets a
  // running job.
  ASSERT_TRUE(eventually([&] { return stems::stems_job(job["id"]).contains("device"); }));

  EXPECT_EQ(failure_of([] { addons::addons_remove(); }),
            "An AI tool is still working. Try again when it has finished.");
  EXPECT_TRUE(fs::exists(fs::symlink_status(addon_home() / "venv" / "bin" / "python")));

  write_text(gate, "");
  ASSERT_TRUE(eventually([&] { return stems::stems_job(job["id"])["state"] != "running"; }));
  // The job's state can change before its lock is released, so the lock is waited for as well. The
  // temporary lock ends with the expression and leaves the mutex free for the removal.
  ASSERT_TRUE(eventually(
      [] { return std::unique_lock(addons::tool_lock(), std::try_to_lock).owns_lock(); }));
  // Read before the removal deletes the file. The environment's interpreter is a link, which adds
  // the 16 characters of its target's path to this size.
  const std::uintmax_t index_size = fs::file_size(addon_home() / "stems-index.json");
  EXPECT_EQ(addons::addons_remove(), std::string("/usr/bin/python3").size() + index_size);
  EXPECT_FALSE(fs::exists(addon_home() / "venv"));
}

// Both statuses are asked first so that ready answers sit in the caches. Without clearing they
// would be repeated although the environments are gone.
TEST_F(AddonsRemove, BothStatusCachesAreCleared) {
  install_stems_python();
  install_voice_python();
  write_text(resources / "separate.py", "print('{\"ok\": true}')");
  use_script(fixtures / "voice_writer.py", "voice.py");
  use_script(fixtures / "tool_fixture.py", "tool_fixture.py");
  addons::clear_voice_status_cache();
  ASSERT_EQ(addons::stems_addon_status()["available"], true);
  ASSERT_EQ(voice::voice_status()["available"], true);
  addons::addons_remove();
  EXPECT_EQ(addons::stems_addon_status()["installable"], "stems");
  EXPECT_EQ(voice::voice_status()["installable"], "voice");
}

// One item's failure does not stop the others. Deleting a file needs write access to its folder,
// which the unprivileged account lacks for `locked`, so `models` stays while `venv` and the log
// go. The test has to run as root, because it gives files to other owners.
TEST_F(AddonsRemove, AnItemThatCannotGoIsNamedTheOthersGoAndTheCacheIsCleared) {
  install_stems_python();
  write_text(resources / "separate.py", "print('{\"ok\": true}')");
  ASSERT_EQ(addons::stems_addon_status()["available"], true);
  sized(addon_home() / "models" / "locked" / "model.th", 30);
  sized(addon_home() / "voice-install.log", 4);
  // Everything belongs to an unprivileged account but the models' inner folder, which it
  // cannot empty.
  for (const fs::path& folder : {root, home, data})
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // `lchown` changes a link itself, where `chown` would follow the interpreter link to the
  // system's Python. The iterator leaves out its starting folder, which needs a call of its own,
  // and the locked folder goes back to root after the loop.
  for (const auto& entry : fs::recursive_directory_iterator(addon_home()))
    ::lchown(entry.path().c_str(), 65534, 65534);
  ::chown(addon_home().c_str(), 65534, 65534);
  ::chown((addon_home() / "models" / "locked").c_str(), 0, 0);
  ::chown((addon_home() / "models" / "locked" / "model.th").c_str(), 0, 0);

  write_text(resources / "separate.py", "print('after')");  // the ready status stays cached
  ASSERT_EQ(addons::stems_addon_status()["available"], true);

  const host::Json not_installed{
      {"available", false},
      {"installable", "stems"},
      {"reason",
       "Stem separation is an add-on that isn't installed yet. Click Install to get it: a "
       "one-time download of about 3 GB, nothing else needed."}};
  // The status is asked in the same unprivileged call, straight after the failed removal, and both
  // answers come back joined in one string. An uncleared cache would still say available.
  EXPECT_EQ(files::testing_support::as_unprivileged([] {
              const std::string failure = failure_of([] { addons::addons_remove(); });
              return failure + "\n" + addons::stems_addon_status().dump();
            }),
            "Some add-on files couldn't be removed — close any add-on installer window and try "
            "again. (models (Permission denied))\n" +
                not_installed.dump());
  EXPECT_FALSE(fs::exists(fs::symlink_status(addon_home() / "venv")));
  EXPECT_FALSE(fs::exists(addon_home() / "voice-install.log"));
  EXPECT_TRUE(fs::exists(addon_home() / "models" / "locked" / "model.th"));
}

}  // namespace
