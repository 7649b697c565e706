// Where the dialogs start: the folder last used for each kind, kept across starts in the
// config home, else the project's folder, else the music folder.
#include "files/dialog_folders.h"

#include <gtest/gtest.h>

#include "files/dialogs.h"
#include "host/platform.h"
#include "support/file_tree.h"
#include "support/temp_home.h"

namespace files {
namespace {

namespace fs = std::filesystem;
using testing_support::FakeDialogs;

// Each test runs in a temporary home with two real folders in it and a fake platform that answers
// dialogs from `answer` or `answers` and records where each was told to start. A test sets the
// answer, calls a pick function and reads `dialogs.start`; what one call remembers only shows in
// the start of the next.
class DialogFolders : public home_test::TempHome {
 protected:
  FakeDialogs dialogs;
  fs::path project, exports;

  void SetUp() override {
    TempHome::SetUp();
    host::set_platform(dialogs);
    project = home / "Projects";
    exports = home / "Renders";
    fs::create_directories(project);
    fs::create_directories(exports);
  }

  fs::path memory() const { return home / "config" / "Sonavell" / "dialog-folders.json"; }

  // Saves through the dialog as the page does for `kind`, the user choosing `chosen`.
  fs::path start_of_save(const char* kind, std::optional<std::string> chosen,
                         std::optional<std::string> project_folder = std::nullopt) {
    // The answer stays set until the next assignment, so each call sets it anew; nullopt stands
    // for the user cancelling.
    dialogs.answer = std::move(chosen);
    pick_save_path("Mix.corvessa", "Sonavell project", {"corvessa"}, kind, project_folder);
    return dialogs.start;
  }
};

TEST_F(DialogFolders, StartInTheMusicFolderOrTheProjectsOwnUntilAFolderIsUsed) {
  EXPECT_EQ(start_of_save("projects", std::nullopt), music);
  EXPECT_EQ(start_of_save("exports", std::nullopt, project.string()), project);
  // A project folder that is gone, or a relative one, is passed over.
  EXPECT_EQ(start_of_save("exports", std::nullopt, (home / "gone").string()), music);
  EXPECT_EQ(start_of_save("exports", std::nullopt, "Projects"), music);
  EXPECT_FALSE(fs::exists(memory())) << "cancelling remembers nothing";
}

TEST_F(DialogFolders, EachKindStartsWhereItsLastChoiceWasAndTheMemoryIsAFile) {
  // Mix.wav is never written: the folder comes from the chosen path alone.
  start_of_save("exports", (exports / "Mix.wav").string(), project.string());
  EXPECT_EQ(start_of_save("exports", std::nullopt, project.string()), exports)
      << "the last folder wins over the project's";
  EXPECT_EQ(start_of_save("projects", std::nullopt), music) << "kinds are kept apart";

  // Crates is never made either. What is remembered is its parent, the home folder, which does
  // exist.
  dialogs.answer = (home / "Crates").string();
  pick_folder(std::nullopt, "music", std::nullopt);
  dialogs.answer = std::nullopt;
  pick_folder(std::nullopt, "music", std::nullopt);
  EXPECT_EQ(dialogs.start, home) << "a folder chooser opens beside the folder chosen last";

  // One answer serves both calls: the first remembers the project folder, the second starts there.
  dialogs.answer = (project / "voice.pth").string();
  pick_open_file("Voice model", {"pth"}, "voices", std::nullopt);
  pick_open_file("Voice model", {"pth"}, "voices", std::nullopt);
  EXPECT_EQ(dialogs.start, project);

  // Songs added a few at a time start in the folder they came from, not the music folder's.
  pick_open_files("Audio files", {"wav"}, "songs", std::nullopt);
  // The "music" kind already remembers the home folder, yet "songs" has no entry of its own and so
  // falls to the default.
  EXPECT_EQ(dialogs.start, music);
  dialogs.answers = {(exports / "a.wav").string(), (exports / "b.wav").string()};
  pick_open_files("Audio files", {"wav"}, "songs", std::nullopt);
  // An empty list is a cancelled dialog, which must not wipe the folder remembered just before.
  dialogs.answers = {};
  pick_open_files("Audio files", {"wav"}, "songs", std::nullopt);
  EXPECT_EQ(dialogs.start, exports);

  // Folders are stored, not the chosen files, and "projects" has no entry because its only dialog
  // was cancelled.
  const host::Json stored = host::Json::parse(home_test::read_text(memory()));
  EXPECT_EQ(stored, (host::Json{{"exports", exports.string()},
                                {"music", home.string()},
                                {"songs", exports.string()},
                                {"voices", project.string()}}));
}

TEST_F(DialogFolders, AFolderThatIsGoneOrAnUnreadableMemoryFallsBack) {
  start_of_save("projects", (exports / "Mix.corvessa").string());
  fs::remove_all(exports);
  // The entry still names the removed folder, so the project's folder is next in line.
  EXPECT_EQ(start_of_save("projects", std::nullopt, project.string()), project);

  home_test::write_text(memory(), "{ not json");
  EXPECT_EQ(start_of_save("projects", std::nullopt), music);
  start_of_save("projects", (project / "Mix.corvessa").string());
  EXPECT_EQ(start_of_save("projects", std::nullopt), project) << "a broken memory is replaced";
}

TEST_F(DialogFolders, OnlyTheKnownKindsAreRemembered) {
  // "Projects" differs from a known kind only in its case. Every round chooses a file in a real
  // folder, so only the refusal of the kind can keep the next start at the music folder.
  for (const char* kind : {"", "Projects", "../../etc", "__proto__"}) {
    start_of_save(kind, (project / "Mix.corvessa").string());
    EXPECT_EQ(start_of_save(kind, std::nullopt), music) << kind;
  }
  dialogs.answer = (project / "Mix.corvessa").string();
  pick_save_path("Mix.corvessa", "Sonavell project", {"corvessa"}, std::nullopt, std::nullopt);
  EXPECT_FALSE(fs::exists(memory()));
}

}  // namespace
}  // namespace files
