// Where recordings and bounces go, in a private home whose music folder is "Musik".
#include "stems/media_path.h"

#include <gtest/gtest.h>

#include "support/command_failure.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using home_test::write_text;
using host_test::failure_of;

// Letters, digits, spaces and a few punctuation marks stay, any other character becomes one
// underscore, and spaces at the ends go. It works by character and not by byte: the four UTF-8
// bytes of the note sign give a single underscore. Underscores are not trimmed, so "///" stays
// "___" while blanks alone leave an empty name.
TEST(MediaBaseName, KeepsLettersAndDigitsOfEveryScript) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {
      {"Mix: take 1/2", "Mix_ take 1_2"},
      {"Café – Ünder (live)", "Café _ Ünder (live)"},
      {"Rock & Roll, it's v1.2", "Rock & Roll, it's v1.2"},
      {"हिंदी गाना", "हिंदी गाना"},  // vowel signs and the anusvara are alphabetic
      {"हिन्दी", "हिन_दी"},         // the virama is not
      {"x² ½ Ⅻ ٣", "x² ½ Ⅻ ٣"},    // superscripts, fractions, roman and Arabic digits
      {"日本語のうた", "日本語のうた"},
      {"tab\there", "tab_here"},
      {"song 🎵 #1 $", "song _ _1 _"},
      {"a\u00a0b", "a_b"},  // a non-breaking space is not one of the nine
      {"  padded  ", "padded"},
      {"   ", ""},
      {"///", "___"},
  };
  for (const auto& c : cases) EXPECT_EQ(stems::media_base_name(c.name), c.base) << c.name;
}

class MediaPath : public home_test::TempHome {
 protected:
  fs::path stems() const { return music / "Corvessa Stems"; }
};

TEST_F(MediaPath, OnlyExactlyRecordingsGoesToRecordings) {
  // The kind is compared with its case, so "recordings" lands in Bounces. A name that is blank
  // after trimming becomes "Recording" or "Bounce" to suit the folder. Two cases both get Take.wav
  // in Bounces, since media_path only picks a name and does not create the file.
  const struct {
    const char* kind;
    const char* name;
    fs::path expected;
  } cases[] = {
      {"Recordings", "Take", fs::path("Recordings") / "Take.wav"},
      {"recordings", "Take", fs::path("Bounces") / "Take.wav"},
      {"Bounces", "Take", fs::path("Bounces") / "Take.wav"},
      {"Recordings", "  ", fs::path("Recordings") / "Recording.wav"},
      {"Bounces", "", fs::path("Bounces") / "Bounce.wav"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stems::media_path(c.kind, c.name), (stems() / c.expected).string()) << c.kind;
  }
  // Nothing else in this test makes these folders, so media_path must have created them.
  EXPECT_TRUE(fs::is_directory(stems() / "Recordings"));
  EXPECT_TRUE(fs::is_directory(stems() / "Bounces"));
}

TEST_F(MediaPath, TakesTheFirstNameThatNothingHas) {
  const fs::path folder = stems() / "Bounces";
  // A taken "(2)" does not matter while the plain name is free.
  write_text(folder / "Song (2).wav", "");
  EXPECT_EQ(stems::media_path("Bounces", "Song"), (folder / "Song.wav").string());
  write_text(folder / "Song.wav", "");
  fs::create_directories(folder / "Song (3).wav");
  // Now the plain name and (2) are files and (3) is a folder, all of which count as taken. The
  // link (4) points at nothing, and its name is still handed out.
  fs::create_symlink(folder / "nowhere", folder / "Song (4).wav");
  EXPECT_EQ(stems::media_path("Bounces", "Song"), (folder / "Song (4).wav").string());
}

TEST_F(MediaPath, AFileWhereTheFolderGoesGivesTheSystemsText) {
  // A regular file stands where the stems folder should be, so creating Recordings below it fails.
  write_text(stems(), "not a folder");
  const std::string message = failure_of([] { stems::media_path("Recordings", "Take"); });
  EXPECT_EQ(message, "Not a directory");
}

}  // namespace
