/*
 * Checks the temporary files that carry audio to a tool. Each is owned by an object that deletes
 * it when it goes out of scope. Writing a new one also clears away old files that a killed host
 * could not delete, recognised by both their name and their age.
 */
#include "addons/temp_input.h"

#include <sys/stat.h>

#include "support/temp_home.h"

namespace {

using home_test::read_text;
namespace fs = std::filesystem;

using TempInputs = home_test::TempHome;

TEST_F(TempInputs, PrivateUniqueFilesGoneWithTheirOwner) {
  fs::path first_path;
  {
    const addons::TempInput first = addons::TempInput::write("tool-", {'a', 'b'});
    // The same prefix and an empty content still give a separate file.
    const addons::TempInput second = addons::TempInput::write("tool-", {});
    first_path = first.path();
    EXPECT_EQ(first.path().parent_path(), temp);
    EXPECT_TRUE(first.path().filename().string().starts_with("corvessa-tool-"));
    EXPECT_EQ(first.path().extension(), ".wav");
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(read_text(first.path()), "ab");
    // The mode is read from the file itself: the owner may read and write, and other accounts have
    // no access.
    struct stat info {};
    ASSERT_EQ(stat(first.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(fs::exists(first_path));
  EXPECT_EQ(files_in_temp(), 0u);
}

// A name has to match in full: the program's prefix, a lower-case word, sixteen hexadecimal digits
// and ".wav". Other names stay however old they are, as they may be a user's own files.
TEST_F(TempInputs, ANewInputRemovesTheStaleInputsOfAKilledHostOnly) {
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {"corvessa-tool-0123456789abcdef.wav", true},
      // A separation's input.
      {"corvessa-1a2b3c4d-0123456789abcdef.wav", true},
      // A save's form, never made in the temporary folder.
      {"corvessa-0123456789abcdef.tmp", false},
      {"corvessa-My Song.wav", false},
      {"corvessa-tool-backup.wav", false},
      {"corvessa-Tool-0123456789abcdef.wav", false},
  };
  for (const auto& c : cases) {
    home_test::write_text(temp / c.name, "left");
    // Every case is made a day and an hour old, so the name alone decides which ones go.
    fs::last_write_time(temp / c.name, fs::file_time_type::clock::now() - std::chrono::hours(25));
  }
  // The name matches but the file is new, so it may belong to a tool that is still running.
  home_test::write_text(temp / "corvessa-harm-fedcba9876543210.wav", "a running harmony's");

  // The clean-up happens within this call and covers other prefixes than the one being written.
  const addons::TempInput input = addons::TempInput::write("voice-", {'x'});
  for (const auto& c : cases) EXPECT_EQ(fs::exists(temp / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::exists(temp / "corvessa-harm-fedcba9876543210.wav"));
  EXPECT_TRUE(fs::exists(input.path()));
}

TEST_F(TempInputs, UnwritableTemporaryFolderIsASystemError) {
  setenv("TMPDIR", (root / "missing").c_str(), 1);
  EXPECT_THROW(addons::TempInput::write("tool-", {'x'}), std::system_error);
}

}  // namespace
