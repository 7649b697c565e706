/*
 * Checks how a title becomes a file name and how a free name is found beside existing files. The
 * first part is pure text: replacing, trimming, cutting and a fallback name. The second part
 * builds a small folder for each case and asks the function for that kind of result, which counts
 * upwards until a name is free. The kinds differ in how they write the number and in what counts
 * as taken.
 */
#include "addons/safe_names.h"

#include <string>

#include "support/addon_test_support.h"

namespace {

using addon_test::AddonTest;
using addon_test::write_text;
namespace fs = std::filesystem;

// Forbidden and control characters each become one underscore, outer dots and blanks go, and a
// name with nothing left becomes "song". The limit is 80 characters.
TEST(SafeFileName, Cases) {
  const std::string hundred(100, 'a');
  // The blank is the 80th character. It stays at the end of the result because trimming comes
  // before cutting.
  const std::string blank_at_80 = std::string(79, 'b') + " tail";
  const std::string japanese = "日本語の歌";
  // The limit counts characters, not bytes: 78 letters and two accented ones make 80 characters in
  // 82 bytes, and "cut" is dropped.
  const std::string long_accented = std::string(78, 'x') + "éé" + "cut";
  const struct {
    std::string name, safe;
  } cases[] = {
      {"AC/DC: Live?", "AC_DC_ Live_"},
      {"<a>|\"b\\c*", "_a___b_c_"},
      {"...Intro. ", "Intro"},
      {"   ", "song"},
      {"...", "song"},
      {"", "song"},
      {hundred, std::string(80, 'a')},
      {blank_at_80, std::string(79, 'b') + " "},
      {"tab\there", "tab_here"},
      {"nul\x01\x1f\x7f", "nul___"},
      {"c1\xc2\x85\xc2\x9f", "c1__"},            // U+0085 and U+009F are control characters
      {"nbsp\xc2\xa0kept", "nbsp\xc2\xa0kept"},  // U+00A0 is not
      {japanese, japanese},
      {long_accented, std::string(78, 'x') + "éé"},
      {" .\xe2\x80\x83x. ", "\xe2\x80\x83x"},  // only dots and blanks are trimmed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(addons::safe_file_name(c.name), c.safe);
  }
}

using FreeNames = AddonTest;

// A separation's name is taken by a folder with something in it, even a hidden file, so an empty
// folder is used again. For tool outputs and model folders an empty folder of that name is enough
// to move on to 2. Media files write the number in parentheses.
TEST_F(FreeNames, EveryKind) {
  enum Kind { separation, tool_output, model_folder, media_file };
  struct Case {
    const char* what;
    Kind kind;
    std::vector<std::string> files;    // made (with content) before asking
    std::vector<std::string> folders;  // made empty before asking
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"separation: nothing there", separation, {}, {}, "My Song (4 stems)"},
      {"separation: empty folder is reused",
       separation,
       {},
       {"My Song (4 stems)"},
       "My Song (4 stems)"},
      {"separation: hidden file takes it",
       separation,
       {"My Song (4 stems)/.DS_Store"},
       {},
       "My Song (4 stems) 2"},
      {"separation: a file of that name does not",
       separation,
       {"My Song (4 stems)"},
       {},
       "My Song (4 stems)"},
      {"separation: counts on",
       separation,
       {"My Song (4 stems)/a.wav", "My Song (4 stems) 2/a.wav"},
       {},
       "My Song (4 stems) 3"},
      {"tool output: free", tool_output, {}, {}, "Vocal.wav"},
      {"tool output: taken twice", tool_output, {"Vocal.wav", "Vocal 2.wav"}, {}, "Vocal 3.wav"},
      {"tool output: a folder takes it", tool_output, {}, {"Vocal.wav"}, "Vocal 2.wav"},
      {"model folder: free", model_folder, {}, {}, "Singer"},
      {"model folder: taken", model_folder, {}, {"Singer"}, "Singer 2"},
      {"media: free", media_file, {}, {}, "Take.wav"},
      {"media: taken", media_file, {"Take.wav", "Take (2).wav"}, {}, "Take (3).wav"},
      {"media: gap is not filled", media_file, {"Take (2).wav"}, {}, "Take.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a folder of its own, so the files of one cannot take a name in another.
    const fs::path folder = root / "free" / c.what;
    fs::create_directories(folder);
    for (const auto& f : c.files) write_text(folder / f, "x");
    for (const auto& f : c.folders) fs::create_directories(folder / f);
    fs::path got;
    switch (c.kind) {
      case separation:
        got = addons::free_separation_folder(folder, "My Song", "4 stems");
        break;
      case tool_output:
        got = addons::free_tool_output(folder, "Vocal");
        break;
      case model_folder:
        got = addons::free_model_folder(folder, "Singer");
        break;
      case media_file:
        got = addons::free_media_file(folder, "Take");
        break;
    }
    EXPECT_EQ(got, folder / c.expected);
  }
}

// Whether a name is taken is decided by the link's target. A link to nothing leaves "Vocal.wav"
// free, while one to an existing file moves "Take" on to "Take (2).wav".
TEST_F(FreeNames, DanglingLinkIsFreeLiveLinkIsTaken) {
  fs::create_symlink(root / "nowhere", root / "Vocal.wav");
  EXPECT_EQ(addons::free_tool_output(root, "Vocal"), root / "Vocal.wav");
  write_text(root / "target", "x");
  fs::create_symlink(root / "target", root / "Take.wav");
  EXPECT_EQ(addons::free_media_file(root, "Take"), root / "Take (2).wav");
}

// Asking for the path does not create the folder.
TEST_F(FreeNames, StemsRootIsInTheMusicFolder) {
  EXPECT_EQ(addons::stems_root(), music / "Corvessa Stems");
  EXPECT_FALSE(fs::exists(music / "Corvessa Stems"));
}

}  // namespace
