// The opened project file and reveal in folder, on a small tree of real files.
#include "files/startup.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/platform.h"
#include "support/file_tree.h"

namespace files {
namespace {

namespace fs = std::filesystem;

// The pickers answer as if the user had cancelled and the openers do nothing. Only reveals leave a
// trace, which is what the tests look at.
class FakePlatform : public host::Platform {
 public:
  // In call order. Staying empty is the proof that a refused path never got as far as the file
  // manager.
  std::vector<fs::path> revealed;
  std::optional<std::string> pick_folder(const std::string&, const fs::path&) override {
    return {};
  }
  std::optional<std::string> pick_open_file(const host::FileFilter&, const fs::path&) override {
    return {};
  }
  std::vector<std::string> pick_open_files(const host::FileFilter&, const fs::path&) override {
    return {};
  }
  std::optional<std::string> pick_save_path(const std::string&, const host::FileFilter&,
                                            const fs::path&) override {
    return {};
  }
  void reveal_in_file_manager(const fs::path& path) override { revealed.push_back(path); }
  void open_with_default_handler(const std::string&) override {}
  void open_in_terminal(const fs::path&) override {}
  fs::path resource_folder() override { return {}; }
};

// A fresh folder with project files, look-alikes and links, entered as the current folder.
class ProjectTree : public testing_support::FileTree {
 protected:
  void SetUp() override {
    FileTree::SetUp();
    // A folder with the right extension, so a check of the name alone would wrongly accept it.
    fs::create_directories(root_ / "Set.corvessa");
    for (const char* name :
         {"song.corvessa", "LOUD.CORVESSA", "Mixed.Corvessa", ".corvessa", "notes.txt",
          "a.b.corvessa", "no_extension", "song.corvessa.bak", "Ünïcode.corvessa"}) {
      std::ofstream(root_ / name) << "x";
    }
    fs::create_symlink(root_ / "song.corvessa", root_ / "link.corvessa");
    // The target is never created: the link itself is there, but following it finds nothing.
    fs::create_symlink(root_ / "gone", root_ / "broken.corvessa");
    // A single 0xE9 byte is not valid UTF-8, so this name is refused although its extension fits.
    std::ofstream(root_ / "latin\xE9.corvessa") << "x";
    previous_ = fs::current_path();
    fs::current_path(root_);
    host::set_platform(platform_);
  }
  void TearDown() override {
    // The current folder and the program arguments belong to the whole process, so both are put
    // back for whatever test runs next in it.
    fs::current_path(previous_);
    set_program_arguments({});
    FileTree::TearDown();
  }
  // The path from at() is absolute, so the URL gets three slashes and an empty host. Nothing is
  // percent-encoded here; a test that needs escapes spells them out.
  std::string url(const std::string& name) const { return "file://" + at(name); }

  fs::path previous_;
  FakePlatform platform_;
};

struct QualifyCase {
  const char* name;
  bool qualifies;
};

class Qualification : public ProjectTree, public testing::WithParamInterface<QualifyCase> {};

TEST_P(Qualification, NeedsAnExistingRegularFileWithTheProjectExtension) {
  EXPECT_EQ(is_project_file(at(GetParam().name)), GetParam().qualifies);
  // The bare name resolves only because SetUp made root_ the current folder.
  EXPECT_EQ(is_project_file(GetParam().name), GetParam().qualifies) << "relative to the folder";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Qualification,
    testing::Values(QualifyCase{"song.corvessa", true}, QualifyCase{"LOUD.CORVESSA", true},
                    QualifyCase{"Mixed.Corvessa", true}, QualifyCase{"a.b.corvessa", true},
                    QualifyCase{"Ünïcode.corvessa", true}, QualifyCase{"link.corvessa", true},
                    QualifyCase{"Set.corvessa", false}, QualifyCase{"broken.corvessa", false},
                    QualifyCase{".corvessa", false}, QualifyCase{"notes.txt", false},
                    QualifyCase{"no_extension", false}, QualifyCase{"song.corvessa.bak", false},
                    QualifyCase{"missing.corvessa", false},
                    QualifyCase{"latin\xE9.corvessa", false}));

TEST_F(ProjectTree, TheFirstQualifyingArgumentIsAnsweredAsGiven) {
  EXPECT_EQ(startup_file(), nullptr);
  // The first three are passed over for their extension, for being a folder and for a name that
  // isn't UTF-8. LOUD.CORVESSA then wins over the later song and stays relative, just as it was
  // passed.
  set_program_arguments(
      {"notes.txt", "Set.corvessa", "latin\xE9.corvessa", "LOUD.CORVESSA", at("song.corvessa")});
  EXPECT_EQ(startup_file(), "LOUD.CORVESSA");
  // Asking again gives the same answer, so reading doesn't use the argument up.
  EXPECT_EQ(startup_file(), "LOUD.CORVESSA");
}

// The recorded path is never cleared, so this stays after the tests that need it empty (ctest
// runs every test in a process of its own anyway).
TEST_F(ProjectTree, AnOpenRequestWinsAndItsLastProjectFileIsKept) {
  set_program_arguments({at("song.corvessa")});
  // The path would qualify, but a ready event is not an open request, so the argument must still
  // win below.
  on_run_event({host::RunEvent::Kind::ready, {url("LOUD.CORVESSA")}});
  // Each URL fails for its own reason: the extension, a scheme other than file, and a folder.
  on_run_event({host::RunEvent::Kind::open_files,
                {url("notes.txt"), "https://example.com/x.corvessa", url("Set.corvessa")}});
  EXPECT_EQ(startup_file(), at("song.corvessa")) << "nothing qualifying was opened yet";

  // The escapes %C3%9C and %C3%AF decode to Ü and ï, and this later file replaces Mixed.Corvessa.
  // The last URL decodes to a name that isn't UTF-8, so it is skipped and doesn't displace the one
  // before it.
  on_run_event({host::RunEvent::Kind::open_files,
                {url("Mixed.Corvessa"), "file://" + at("") + "%C3%9Cn%C3%AFcode.corvessa",
                 "file://" + at("") + "latin%E9.corvessa"}});
  EXPECT_EQ(startup_file(), at("Ünïcode.corvessa"));
  // The host localhost means this machine, so the rest is taken as a local path.
  on_run_event({host::RunEvent::Kind::open_files, {"file://localhost" + at("a.b.corvessa")}});
  // An event in which nothing qualifies leaves the recorded path alone.
  on_run_event({host::RunEvent::Kind::open_files, {url("missing.corvessa")}});
  EXPECT_EQ(startup_file(), at("a.b.corvessa"));
  EXPECT_EQ(startup_file(), at("a.b.corvessa")) << "reading keeps the path";
}

TEST_F(ProjectTree, RevealShowsFilesAndFoldersByAbsolutePath) {
  reveal_in_folder("notes.txt");
  reveal_in_folder(at("Set.corvessa"));
  ASSERT_EQ(platform_.revealed.size(), 2u);
  EXPECT_EQ(platform_.revealed[0], root_ / "notes.txt");
  EXPECT_EQ(platform_.revealed[1], root_ / "Set.corvessa");
}

TEST_F(ProjectTree, RevealOfAPathThatIsGoneFailsAndStartsNothing) {
  fs::remove(root_ / "notes.txt");
  // The broken link counts as gone because its target is, even though the link itself still
  // exists. The message repeats the path as it was given, relative or absolute.
  for (const std::string& path : {std::string("notes.txt"), at("broken.corvessa")}) {
    try {
      reveal_in_folder(path);
      // ADD_FAILURE doesn't leave the test, so the second path is still tried after a failure on
      // the first.
      ADD_FAILURE() << "revealed " << path;
    } catch (const host::CommandError& error) {
      EXPECT_EQ(error.what(), "The file isn't there any more: " + path);
    }
  }
  EXPECT_TRUE(platform_.revealed.empty());
}

}  // namespace
}  // namespace files
