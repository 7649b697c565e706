// Reading files whole and in parts, scanning music folders and the folder chooser, on real
// temporary trees.
#include <algorithm>

#include "files/dialogs.h"
#include "files/reading.h"
#include "files/scan.h"
#include "support/file_tree.h"

namespace files {
namespace {

using namespace testing_support;

using ReadFile = FileTree;

TEST_F(ReadFile, AnswersTheWholeFileThroughLinksIncludingEmptyAndLargeOnes) {
  write("empty.wav", "");
  // The explicit length of 7 keeps the zero byte and the two after it; without it the string would
  // end after "RIFF".
  write("song.wav", std::string("RIFF\0\x01\xFF", 7));
  fs::create_symlink(root_ / "song.wav", root_ / "link.wav");
  // 48 MiB, mostly zeros. Every 4093rd byte is set to its index modulo 251, for example 77 at 4093
  // and 154 at 8186. As 4093 is no divisor of a power of two, the marks drift against block
  // borders, so a block read twice or put in the wrong place shows.
  std::string large(48 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); i += 4093) large[i] = static_cast<char>(i % 251);
  write("large.wav", large);

  EXPECT_TRUE(read_file(at("empty.wav")).empty());
  EXPECT_EQ(read_file(at("link.wav")), (host::Bytes{'R', 'I', 'F', 'F', 0, 1, 0xFF}));
  const host::Bytes read = read_file(at("large.wav"));
  // The sizes must agree before the comparison below, which takes its length from `read` alone and
  // would run past the end of `large` if more had been read.
  ASSERT_EQ(read.size(), large.size());
  EXPECT_TRUE(std::equal(read.begin(), read.end(), large.begin(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

TEST_F(ReadFile, ReadsFilesThatReportNoSize) {
  // Files under /proc state a size of 0 and still have contents, so a reader that trusts the
  // stated size would answer nothing.
  EXPECT_FALSE(read_file("/proc/self/status").empty());
}

TEST_F(ReadFile, FailsWithThePathAsGivenAndTheSystemsText) {
  fs::create_directories(root_ / "folder");
  fs::create_symlink(root_ / "nowhere", root_ / "dangling.wav");
  struct Case {
    std::string path, reason;
  };
  // Both readers must give the same text. The dangling link is reported under its own name, not
  // its target's, and the empty path leaves nothing between "read " and the colon.
  for (const Case& c :
       {Case{at("missing.wav"), "No such file or directory"}, Case{at("folder"), "Is a directory"},
        Case{at("dangling.wav"), "No such file or directory"},
        Case{"", "No such file or directory"}}) {
    EXPECT_EQ(failure_of([&] { read_file(c.path); }), "Could not read " + c.path + ": " + c.reason);
    EXPECT_EQ(failure_of([&] { read_text(c.path); }), "Could not read " + c.path + ": " + c.reason);
  }
}

TEST_F(ReadFile, AnUnreadableFileFailsForAnAccountWithoutRights) {
  write("private.wav", "x");
  // Mode 0600 shuts out every account but the owner. The read runs as another account because root
  // would pass the check; had it succeeded, the answer would be "1", the file's size.
  fs::permissions(at("private.wav"), fs::perms::owner_read | fs::perms::owner_write);
  const std::string path = at("private.wav");
  EXPECT_EQ(as_unprivileged([&] { return std::to_string(read_file(path).size()); }),
            "failed: Could not read " + path + ": Permission denied");
}

TEST_F(ReadFile, APartIsTheBytesFromItsOffsetCutWhereTheFileEnds) {
  write("song.wav", "RIFF0123456789");
  fs::create_symlink(root_ / "song.wav", root_ / "link.wav");
  // Offset and length go in as JSON, the form in which the page sends them.
  const auto part = [&](const std::string& name, host::Json offset, host::Json length) {
    const host::Bytes bytes = read_file(at(name), offset, length);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(part("song.wav", 0, 4), "RIFF");
  EXPECT_EQ(part("link.wav", 4, 3), "012");
  // The file has 14 bytes, so from 10 only 4 of the 100 asked for are left. Offset 14 is exactly
  // the end, which gives an empty part and no failure.
  EXPECT_EQ(part("song.wav", 10, 100), "6789");
  EXPECT_EQ(part("song.wav", 14, 8), "");
  // Both limits are themselves allowed, and an offset far past the end still answers an empty
  // part.
  EXPECT_EQ(part("song.wav", HIGHEST_PART_OFFSET, MOST_PART_BYTES), "");
  EXPECT_EQ(part("song.wav", 2, 0), "");
  // A file larger than a part: the part is read from where it is asked, whole.
  std::string large(3 * MOST_PART_BYTES, 'a');
  // The word straddles the second multiple of the part size, two bytes on either side, so reading
  // from a rounded offset would miss it.
  large.replace(2 * MOST_PART_BYTES - 2, 4, "acid");
  write("large.wav", large);
  EXPECT_EQ(part("large.wav", 2 * MOST_PART_BYTES - 2, 4), "acid");
  EXPECT_EQ(part("large.wav", MOST_PART_BYTES, MOST_PART_BYTES).size(), MOST_PART_BYTES);
}

TEST_F(ReadFile, APartOutsideItsBoundsOrOfWhatIsNoRegularFileIsRefused) {
  write("song.wav", "RIFF");
  const std::string path = at("song.wav");
  const std::string bounds = " do not name a part of a file (whole numbers from 0, at most " +
                             std::to_string(MOST_PART_BYTES) + " bytes)";
  struct Case {
    // An empty optional is an argument that was not sent, shown as "none". A value is shown as its
    // JSON text, which is why the string "0" keeps its quotes.
    std::optional<host::Json> offset, length;
    std::string shown;
  };
  // The values cover each way out of range: negative, one above either limit, too large for a
  // signed 64-bit integer, too large for any integer, a fraction, a string and a missing argument.
  // The highest offset is 9007199254740991, the last whole number up to which a JavaScript number
  // is exact.
  for (const Case& c :
       {Case{-1, 4, "offset -1 and length 4"}, Case{0, -4, "offset 0 and length -4"},
        Case{HIGHEST_PART_OFFSET + 1, 4, "offset 9007199254740992 and length 4"},
        Case{host::Json(UINT64_MAX), 4, "offset 18446744073709551615 and length 4"},
        Case{0, MOST_PART_BYTES + 1, "offset 0 and length 1048577"},
        Case{0, 1e300, "offset 0 and length 1e+300"}, Case{0.5, 4, "offset 0.5 and length 4"},
        Case{"0", 4, "offset \"0\" and length 4"}, Case{0, {}, "offset 0 and length none"},
        Case{{}, 4, "offset none and length 4"}}) {
    EXPECT_EQ(failure_of([&] { read_file(path, c.offset, c.length); }),
              "Could not read " + path + ": " + c.shown + bounds);
  }
  fs::create_directories(root_ / "folder");
  EXPECT_EQ(failure_of([&] { read_file(at("folder"), 0, 4); }),
            "Could not read " + at("folder") + ": Is a directory");
  EXPECT_EQ(failure_of([&] { read_file(at("missing.wav"), 0, 4); }),
            "Could not read " + at("missing.wav") + ": No such file or directory");
  // Four bytes could be read from this device, so the refusal must come from the file's type.
  EXPECT_EQ(failure_of([&] { read_file("/dev/zero", 0, 4); }),
            "Could not read /dev/zero: not a regular file");
}

TEST_F(ReadFile, TextKeepsItsByteOrderMarkAndRefusesOtherEncodings) {
  // The first three bytes are the byte order mark, and the answer must hold them too. In the other
  // file \xE9 would begin a three-byte character, but the text ends there, so it is not UTF-8.
  write("timing.json", "\xEF\xBB\xBF{\"b\": \"\xC3\xA9\"}");
  write("latin1.txt", "caf\xE9");
  EXPECT_EQ(read_text(at("timing.json")), "\xEF\xBB\xBF{\"b\": \"\xC3\xA9\"}");
  EXPECT_EQ(failure_of([&] { read_text(at("latin1.txt")); }),
            "Could not read " + at("latin1.txt") + ": stream did not contain valid UTF-8");
}

class ScanFolder : public FileTree {
 protected:
  // The rel of every entry, sorted (the walk keeps the system's order, which tests cannot).
  static std::vector<std::string> rels(const host::Json& list) {
    std::vector<std::string> found;
    for (const auto& entry : list) found.push_back(entry.at("rel"));
    std::sort(found.begin(), found.end());
    return found;
  }
  // The reference points into `list`, so the caller has to keep the list alive while using it. A
  // missing entry throws and fails the test with its name.
  static const host::Json& entry(const host::Json& list, const std::string& rel) {
    for (const auto& e : list) {
      if (e.at("rel") == rel) return e;
    }
    throw std::runtime_error("no entry " + rel);
  }
};

TEST_F(ScanFolder, ListsAudioFilesByExtensionAndSkipsHiddenNamesAndLinkedFolders) {
  // Extensions count in any case. The folder named.mp3 is not listed itself, but is walked like
  // any other; ".mp3" is a hidden name.
  for (const char* name :
       {"Song.MP3", "song.Flac", "a/b/deep.ogg", "a/take.oga", "m.m4a", "x.aac", "y.aif", "z.AIFF",
        "o.opus", "w.webm", "v.wav", "song.mp4", ".mp3", "notes.txt", "noextension", ".cache/c.mp3",
        "a/.hidden.wav", "named.mp3/inside.wav"}) {
    write(name, "abc");
  }
  fs::create_directories(root_ / "elsewhere");
  write("elsewhere/far.wav", "x");
  // Were linked folders followed, far.wav would be listed a second time under linked/. A link to a
  // file is listed.
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "linked");
  fs::create_symlink(root_ / "elsewhere/far.wav", root_ / "link.wav");

  const host::Json list = scan_folder(at(""));
  EXPECT_EQ(rels(list),
            (std::vector<std::string>{"Song.MP3", "a/b/deep.ogg", "a/take.oga", "elsewhere/far.wav",
                                      "link.wav", "m.m4a", "named.mp3/inside.wav", "o.opus",
                                      "song.Flac", "v.wav", "w.webm", "x.aac", "y.aif", "z.AIFF"}));
  const host::Json& deep = entry(list, "a/b/deep.ogg");
  EXPECT_EQ(deep.at("path"), at("a/b/deep.ogg"));
  EXPECT_EQ(deep.at("name"), "deep.ogg");
  EXPECT_EQ(deep.at("size"), 3);
  // The size of a symbolic link is the length of the path it holds, while the target here has 1
  // byte, so the two cannot be mistaken for each other.
  struct stat link_info {};
  ::lstat(at("link.wav").c_str(), &link_info);
  EXPECT_EQ(entry(list, "link.wav").at("size"), link_info.st_size);
  EXPECT_NE(link_info.st_size, 1);  // the link's own size, not its target's
}

TEST_F(ScanFolder, JoinsPathsToTheFolderAsGiven) {
  write("sub/a.wav", "");
  const std::string given = at("sub");
  EXPECT_EQ(scan_folder(given)[0].at("path"), given + "/a.wav");
  // A slash at the end of the given folder must not be doubled in the answer.
  EXPECT_EQ(scan_folder(given + "/")[0].at("path"), given + "/a.wav");
  // A link given as the folder itself is walked, unlike links met on the way, and the answered
  // path keeps the link's name.
  fs::create_directory_symlink(root_ / "sub", root_ / "via-link");
  EXPECT_EQ(scan_folder(at("via-link"))[0].at("path"), at("via-link") + "/a.wav");
}

TEST_F(ScanFolder, GivesModificationTimesInMillisecondsAndZeroBefore1970) {
  write("new.wav", "");
  write("old.wav", "");
  // The first entry is the access time, left as it is; the second is the modification time.
  // 1700000000 s and 123456789 ns make 1700000000123 ms, the rest being dropped. The other file is
  // dated one day before 1970 and answers 0 instead of a negative number.
  const timespec new_time[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  const timespec old_time[2] = {{0, UTIME_OMIT}, {-86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("new.wav").c_str(), new_time, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, at("old.wav").c_str(), old_time, 0), 0);
  const host::Json list = scan_folder(at(""));
  EXPECT_EQ(entry(list, "new.wav").at("modified"), 1700000000123);
  EXPECT_EQ(entry(list, "old.wav").at("modified"), 0);
}

TEST_F(ScanFolder, WalksFoldersWithInvalidNamesAndAnswersReplacementCharacters) {
  // The literal is split because `c` is a hexadecimal digit and would be read as part of \xFF.
  // Each invalid byte is answered as EF BF BD, the replacement character, while the walk itself
  // has to go on using the real name to enter the folder.
  write(
      "caf\xE9/tr\xFF"
      "ck.wav",
      "");
  const host::Json list = scan_folder(at(""));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].at("rel"),
            "caf\xEF\xBF\xBD/tr\xEF\xBF\xBD"
            "ck.wav");
  EXPECT_EQ(list[0].at("name"),
            "tr\xEF\xBF\xBD"
            "ck.wav");
  EXPECT_EQ(list[0].at("path"), at("caf\xEF\xBF\xBD/tr\xEF\xBF\xBD"
                                   "ck.wav"));
  // The list must still be writable as JSON text for the page.
  EXPECT_NO_THROW(list.dump());
}

TEST_F(ScanFolder, LeavesOutFoldersItCannotList) {
  write("open/a.wav", "");
  write("closed/b.wav", "");
  // The other account needs rights to `open`, whatever the umask took away. `closed` gives none,
  // and the scan must pass over it instead of failing as a whole.
  fs::permissions(root_ / "open", fs::perms::all);
  fs::permissions(root_ / "closed", fs::perms::none);
  const std::string path = at("");
  EXPECT_EQ(as_unprivileged([&] {
              std::string found;
              for (const auto& e : scan_folder(path)) found += e.at("rel").get<std::string>() + ";";
              return found;
            }),
            "open/a.wav;");
}

TEST_F(ScanFolder, AnEmptyFolderAnswersAnEmptyListAndAFileIsNoFolder) {
  write("song.wav", "");
  fs::create_directories(root_ / "empty");
  EXPECT_EQ(scan_folder(at("empty")), host::Json::array());
  // The empty string is refused too and is not taken for the current folder.
  for (const std::string& path : {at("song.wav"), at("missing"), std::string()}) {
    EXPECT_EQ(failure_of([&] { scan_folder(path); }), "Folder not found: " + path);
  }
}

TEST(PickFolder, UsesTheDefaultTitleAndAnswersThePathOrNullWhenNoneIsText) {
  FakeDialogs dialogs;
  host::set_platform(dialogs);
  dialogs.answer = "/home/me/Music";
  EXPECT_EQ(pick_folder(std::nullopt, std::nullopt, std::nullopt), "/home/me/Music");
  EXPECT_EQ(dialogs.title, "Choose a music folder");
  dialogs.answer = std::nullopt;
  // A given title replaces the default one, and a cancelled dialog answers null.
  EXPECT_EQ(pick_folder("Choose the export folder", std::nullopt, std::nullopt), nullptr);
  EXPECT_EQ(dialogs.title, "Choose the export folder");
  dialogs.answer = "/home/me/M\xC3\xBCsik";
  EXPECT_EQ(pick_folder(std::nullopt, std::nullopt, std::nullopt), "/home/me/M\xC3\xBCsik");
  // A Latin-1 name: written as text it would name another folder.
  dialogs.answer = "/home/me/M\xFCsik";
  EXPECT_EQ(pick_folder(std::nullopt, std::nullopt, std::nullopt), nullptr);
}

}  // namespace
}  // namespace files
