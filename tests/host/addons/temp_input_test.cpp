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
    const addons::TempInput second = addons::TempInput::write("tool-", {});
    first_path = first.path();
    EXPECT_EQ(first.path().parent_path(), temp);
    EXPECT_TRUE(first.path().filename().string().starts_with("corvessa-tool-"));
    EXPECT_EQ(first.path().extension(), ".wav");
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(read_text(first.path()), "ab");
    struct stat info {};
    ASSERT_EQ(stat(first.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(fs::exists(first_path));
  EXPECT_EQ(files_in_temp(), 0u);
}

TEST_F(TempInputs, UnwritableTemporaryFolderIsASystemError) {
  setenv("TMPDIR", (root / "missing").c_str(), 1);
  EXPECT_THROW(addons::TempInput::write("tool-", {'x'}), std::system_error);
}

}  // namespace
