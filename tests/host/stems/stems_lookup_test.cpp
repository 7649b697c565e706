// Earlier separations found again through the index or the song's default folder.
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "stems/separation_commands.h"
#include "stems/stems_index.h"
#include "support/addon_test_support.h"

namespace {

using addon_test::AddonTest;
using addon_test::read_text;
using addon_test::write_text;
namespace fs = std::filesystem;

// Forty characters, the length of a SHA-1 digest in hex. It forms the first part of the index keys
// below.
const std::string DIGEST(40, 'a');

class StemsLookup : public AddonTest {
 protected:
  // Every stem of the list as a small file in the folder.
  static void make_stems(const fs::path& folder, const std::vector<std::string>& stems,
                         const std::string& ext) {
    for (const auto& stem : stems) write_text(folder / (stem + "." + ext), stem);
  }
  // Takes raw text rather than JSON so that the cases can also write broken indexes.
  void write_index(const std::string& text) const {
    write_text(addon_home() / "stems-index.json", text);
  }
  std::string index_text() const { return read_text(addon_home() / "stems-index.json"); }
};

TEST_F(StemsLookup, FindsCompleteEarlierResults) {
  const std::vector<std::string> four{"drums", "bass", "other", "vocals"};
  // Each case arranges files and an index, then names the one result the lookup may give. The
  // index key is the digest, the mode and, for mp3 only, the format, as in "-4" and "-4-mp3". An
  // index entry is tried first, and the default folder, built from the song's name and the mode's
  // label, comes second.
  const struct {
    const char* what;
    // Called only after the folders of the case before have been cleared, so it builds everything
    // the case needs.
    std::function<void()> arrange;
    const char* mode;
    const char* name;
    const char* format;
    // The folder found, relative to the stems root ("" for none), and its stems.
    std::string folder;
    std::vector<std::string> stems;
    const char* ext;
  } cases[] = {
      {"index entry after byte-order marks, its own stem order, its ext ignored",
       [this] {
         make_stems(stems_root() / "Kept", {"vocals", "instrumental"}, "wav");
         // Both byte-order marks have to be skipped before parsing. The 7 is dropped from the
         // stems because it is no string, and the "mp3" has no effect: the request is for wav, and
         // wav files are what lies in the folder.
         write_index("\xEF\xBB\xBF\xEF\xBB\xBF{\"" + DIGEST + "-2\": {\"folder\": \"" +
                     (stems_root() / "Kept").string() +
                     "\", \"stems\": [\"vocals\", 7, \"instrumental\"], \"ext\": \"mp3\"}}");
       },
       "2",
       "Song",
       "wav",
       "Kept",
       {"vocals", "instrumental"},
       "wav"},
      {"mp3 stems under the key with the format",
       [this] {
         // One stem is enough here although mode 4 has four: an index entry is complete when the
         // stems it lists itself are there.
         make_stems(stems_root() / "Numbered (4 stems, mp3) 3", {"vocals"}, "mp3");
         write_index("{\"" + DIGEST + "-4-mp3\": {\"folder\": \"" +
                     (stems_root() / "Numbered (4 stems, mp3) 3").string() +
                     "\", \"stems\": [\"vocals\"]}}");
       },
       "4",
       "Song",
       "mp3",
       "Numbered (4 stems, mp3) 3",
       {"vocals"},
       "mp3"},
      {"an entry missing a stem file gives way to the complete default folder",
       [this, four] {
         make_stems(stems_root() / "Old", {"vocals"}, "wav");
         make_stems(stems_root() / "Song (4 stems)", four, "wav");
         // The entry also promises drums, which "Old" does not hold, so the whole entry is passed
         // over and not answered in part.
         write_index("{\"" + DIGEST + "-4\": {\"folder\": \"" + (stems_root() / "Old").string() +
                     "\", \"stems\": [\"vocals\", \"drums\"]}}");
       },
       "4", "Song", "wav", "Song (4 stems)", four, "wav"},
      {"the default folder by the song's safe name and the mp3 label",
       [this, four] { make_stems(stems_root() / "AC_DC_ Live_ (4 stems fast, mp3)", four, "mp3"); },
       "4fast", "AC/DC: Live?", "mp3", "AC_DC_ Live_ (4 stems fast, mp3)", four, "mp3"},
      {"an entry whose stems are no strings, a folder that is no string",
       [this, four] {
         make_stems(stems_root() / "Song (4 stems)", four, "wav");
         // Values of the wrong type must make the entry useless without making the lookup fail.
         write_index("{\"" + DIGEST + "-4\": {\"folder\": 5, \"stems\": [1, null]}}");
       },
       "4", "Song", "wav", "Song (4 stems)", four, "wav"},
      {"a numbered folder is found only through the index",
       [this, four] { make_stems(stems_root() / "Song (4 stems) 2", four, "wav"); },
       "4",
       "Song",
       "wav",
       "",
       {},
       ""},
      {"the default folder lacking one of the mode's stems",
       [this] {
         // Without an index entry the mode's own list decides, and vocals is missing from it.
         make_stems(stems_root() / "Song (4 stems)", {"drums", "bass", "other"}, "wav");
       },
       "4",
       "Song",
       "wav",
       "",
       {},
       ""},
      {"wav stems do not answer an mp3 request",
       [this, four] { make_stems(stems_root() / "Song (4 stems)", four, "wav"); },
       "4",
       "Song",
       "mp3",
       "",
       {},
       ""},
      {"a format other than exactly mp3 asks for wav",
       [this, four] { make_stems(stems_root() / "Song (4 stems)", four, "wav"); }, "4", "Song",
       "MP3", "Song (4 stems)", four, "wav"},
      {"an unknown mode",
       [this, four] { make_stems(stems_root() / "Song (4 stems)", four, "wav"); },
       "5",
       "Song",
       "wav",
       "",
       {},
       ""},
      {"an index that is not UTF-8 reads as empty",
       [this] {
         make_stems(stems_root() / "Kept", {"vocals"}, "wav");
         // The entry after the bad byte would be a full match, as its folder and stem exist.
         // Finding nothing shows that one bad byte discards the whole index.
         write_index("{\"x\": \"\xff\", \"" + DIGEST + "-2\": {\"folder\": \"" +
                     (stems_root() / "Kept").string() + "\", \"stems\": [\"vocals\"]}}");
       },
       "2",
       "Song",
       "wav",
       "",
       {},
       ""},
      {"an index that is not an object reads as empty",
       [this] { write_index("[\"" + DIGEST + "-2\"]"); },
       "2",
       "Song",
       "wav",
       "",
       {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    // The cases share one home. Without clearing both trees, a "Song (4 stems)" left by one case
    // would answer a later one that expects nothing.
    fs::remove_all(stems_root(), ignored);
    fs::remove_all(addon_home(), ignored);
    c.arrange();
    const host::Json job = stems::lookup_separation(DIGEST, c.mode, c.name, c.format);
    // No folder means the answer must be null, and the checks further down need an object.
    if (c.folder.empty()) {
      EXPECT_TRUE(job.is_null()) << job.dump();
      continue;
    }
    ASSERT_TRUE(job.is_object()) << job.dump();
    const std::string folder = (stems_root() / c.folder).string();
    EXPECT_EQ(job["folder"], folder);
    // Compared as lists, so the order counts: that of the index entry, or of the mode for a
    // default folder.
    EXPECT_EQ(job["stems"], c.stems);
    EXPECT_EQ(job["ext"], c.ext);
    EXPECT_EQ(job["state"], "done");
    EXPECT_EQ(job["progress"], 1);
    EXPECT_EQ(job["cached"], true);
    EXPECT_EQ(job["name"], c.name);
    EXPECT_EQ(job["mode"], c.mode);
    for (const auto& stem : c.stems)
      EXPECT_EQ(job["files"][stem], folder + "/" + stem + "." + c.ext);
    // Together with the loop above, this shows that there are no files beyond the expected stems.
    EXPECT_EQ(job["files"].size(), c.stems.size());
    EXPECT_TRUE(job["created"].is_number_integer());
    // The job is registered as finished, ready for its stems to be fetched.
    const host::Json polled = stems::stems_job(job["id"]);
    EXPECT_EQ(polled["state"], "done");
    EXPECT_EQ(polled["folder"], folder);
  }
}

TEST_F(StemsLookup, ADefaultFolderHitIsRecordedInTheIndexAtOnce) {
  make_stems(stems_root() / "Song (vocals + instrumental)", {"vocals", "instrumental"}, "wav");
  // An entry for another song is there beforehand and must still be there after the update.
  write_index("{\"other-4\": {\"folder\": \"/x\", \"stems\": [\"vocals\"], \"ext\": \"wav\"}}");
  // The digest has no entry yet, so this hit can come only from the default folder.
  ASSERT_TRUE(stems::lookup_separation(DIGEST, "2", "Song", "wav").is_object());
  EXPECT_EQ(index_text(),
            "{\n"
            "  \"" +
                DIGEST +
                "-2\": {\n"
                "    \"ext\": \"wav\",\n"
                "    \"folder\": \"" +
                (stems_root() / "Song (vocals + instrumental)").string() +
                "\",\n"
                "    \"stems\": [\n"
                "      \"vocals\",\n"
                "      \"instrumental\"\n"
                "    ]\n"
                "  },\n"
                "  \"other-4\": {\n"
                "    \"ext\": \"wav\",\n"
                "    \"folder\": \"/x\",\n"
                "    \"stems\": [\n"
                "      \"vocals\"\n"
                "    ]\n"
                "  }\n"
                "}");
}

TEST_F(StemsLookup, EachLookupRegistersItsOwnJob) {
  make_stems(stems_root() / "Song (vocals + instrumental)", {"vocals", "instrumental"}, "wav");
  const host::Json first = stems::lookup_separation(DIGEST, "2", "Song", "wav");
  // The first call recorded its hit, so this one can be answered from the index. The folder stays
  // the same, but the job is a new one.
  const host::Json second = stems::lookup_separation(DIGEST, "2", "Song", "wav");
  EXPECT_NE(first["id"], second["id"]);
  EXPECT_EQ(first["folder"], second["folder"]);
}

TEST_F(StemsLookup, CreatedIsTheFirstStemsTimeInWholeMillisecondsOrNull) {
  const fs::path folder = stems_root() / "Song (vocals + instrumental)";
  make_stems(folder, {"vocals", "instrumental"}, "wav");
  // Sets access and modification time alike, with nanoseconds, so that the cut to milliseconds can
  // be tested.
  const auto set_time = [&](const char* stem, time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / stem).c_str(), times, 0), 0);
  };
  set_time("vocals.wav", 1700000000, 987654321);
  // The older time on the second stem shows that the first stem's time is taken and not the
  // earliest.
  set_time("instrumental.wav", 1600000000, 0);
  // 1700000000 seconds and 987654321 nanoseconds give 1700000000987. The rest is cut off; rounding
  // would end in 988.
  EXPECT_EQ(stems::lookup_separation(DIGEST, "2", "Song", "wav")["created"], 1700000000987LL);
  // Five seconds before 1970, a time that would be negative in milliseconds.
  set_time("vocals.wav", -5, 0);
  const host::Json before_1970 = stems::lookup_separation(DIGEST, "2", "Song", "wav");
  // The key has to stay, with null as its value. It is checked first because reading a missing key
  // from a const object is not allowed.
  ASSERT_TRUE(before_1970.contains("created"));
  EXPECT_TRUE(before_1970["created"].is_null());
}

}  // namespace
