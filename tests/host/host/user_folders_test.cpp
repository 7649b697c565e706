/*
 * Checks how the home, data, config and music folders are worked out from the environment and from
 * user-dirs.dirs. Each test starts with HOME and the base folder variables set up by the fixture,
 * then changes a variable or the file and asks again, so the lookups have to read both afresh.
 */
#include "host/user_folders.h"

#include <cstdlib>

#include "support/temp_home.h"

namespace {

using home_test::write_text;
namespace fs = std::filesystem;

using UserFolders = home_test::TempHome;

TEST_F(UserFolders, HomeIsHomeVariableElseTheAccountsHome) {
  EXPECT_EQ(host::home_folder(), home);
  // An empty HOME counts as unset, so the second answer must come from somewhere other than the
  // variable.
  setenv("HOME", "", 1);
  const auto account = host::home_folder();
  ASSERT_TRUE(account.has_value());
  EXPECT_NE(*account, fs::path());
  EXPECT_NE(*account, home);
}

TEST_F(UserFolders, BaseFoldersIgnoreRelativeValues) {
  EXPECT_EQ(host::data_home(), data);
  setenv("XDG_DATA_HOME", "relative/data", 1);
  setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(host::data_home(), home / ".local/share");
  EXPECT_EQ(host::config_home(), home / ".config");
}

TEST_F(UserFolders, MusicFolderFromUserDirs) {
  const struct {
    const char* file;
    fs::path expected;  // relative paths are under home
  } cases[] = {
      {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "Musik"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_MUSIC_DIR = \"/srv/music\"\n",
       "/srv/music"},
      {"XDG_MUSIC_DIR=\"$HOME/My \\\"Tunes\\\"\"\n", "My \"Tunes\""},
      {"XDG_MUSIC_DIR=\"$HOME/\"\n", "Music"},        // the home itself: switched off
      {"XDG_MUSIC_DIR=\"Music\"\n", "Music"},         // relative values are not paths
      {"XDG_MUSIC_DIR=\"$HOME/unclosed\n", "Music"},  // broken quoting
      {"XDG_DOWNLOAD_DIR=\"$HOME/Down\"\n", "Music"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    write_text(home / "config" / "user-dirs.dirs", c.file);
    // A relative expectation is joined to the home: "Musik" stands for home / "Musik", while
    // "/srv/music" is compared as it is.
    EXPECT_EQ(host::music_folder(), c.expected.is_absolute() ? c.expected : home / c.expected);
  }
  fs::remove(home / "config" / "user-dirs.dirs");
  EXPECT_EQ(host::music_folder(), home / "Music");
}

}  // namespace
