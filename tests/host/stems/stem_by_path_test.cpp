// Generated audio read by its path, from inside the stems root only.
#include "stems/stem_by_path.h"

#include "support/addon_test_support.h"

namespace {

using addon_test::AddonTest;
using addon_test::failure_of;
using addon_test::write_text;
namespace fs = std::filesystem;

using StemByPath = AddonTest;

std::string read_as_text(const std::string& path) {
  const host::Bytes bytes = stems::stem_by_path(path);
  return {bytes.begin(), bytes.end()};
}

TEST_F(StemByPath, NoStemsFolderYet) {
  // The home is new and has no stems root. That has its own message, apart from the "stem not
  // found" of a bad path.
  EXPECT_EQ(failure_of([&] { stems::stem_by_path((stems_root() / "A" / "vocals.wav").string()); }),
            "no stems folder");
}

TEST_F(StemByPath, ReadsAudioInsideTheRootOnly) {
  // The stems root is a link to where the stems really are.
  const fs::path real_root = root / "disk" / "stems";
  write_text(real_root / "Song (4 stems)" / "vocals.wav", "vocals");
  write_text(real_root / "Song (4 stems)" / "DRUMS.WAV", "drums");
  write_text(real_root / "Song (4 stems)" / "bass.Mp3", "bass");
  write_text(real_root / "Song (4 stems)" / "notes.txt", "notes");
  write_text(real_root / "Song (4 stems)" / "corvessa.json", "{}");
  // A folder with an audio extension gets past the name and location checks and fails only when it
  // is read, hence the different message below.
  fs::create_directories(real_root / "Song (4 stems)" / "folder.wav");
  write_text(root / "outside" / "secret.wav", "secret");
  // "stems2" begins with the name of the real root, so a bare comparison of text prefixes would
  // wrongly take this file as inside.
  write_text(root / "disk" / "stems2" / "near.wav", "near");
  // The link lies inside the root but its target does not, so the location has to be judged after
  // links are resolved.
  fs::create_symlink(root / "outside" / "secret.wav", real_root / "Song (4 stems)" / "out.wav");
  fs::create_symlink(real_root, stems_root());
  const std::string song = (stems_root() / "Song (4 stems)").string();

  // A path that no longer exists is reduced to its last two parts and tried under the current
  // root. Backslashes, doubled separators and a trailing slash do not disturb this. "vocals.wav"
  // alone has no folder part and finds nothing, and "/x/../../outside/secret.wav" gives
  // "outside/secret.wav", which the root does not hold.
  const struct {
    std::string path;
    std::string answer;  // the file's text, or "failed: " and the message
  } cases[] = {
      {song + "/vocals.wav", "vocals"},
      {(real_root / "Song (4 stems)" / "vocals.wav").string(), "vocals"},
      {song + "/DRUMS.WAV", "drums"},
      {song + "/bass.Mp3", "bass"},
      // Moved since: found again under the current root by folder and file name.
      {"/old/home/Music/Corvessa Stems/Song (4 stems)/vocals.wav", "vocals"},
      {"C:\\Users\\me\\Music\\Corvessa Stems\\\\Song (4 stems)\\DRUMS.WAV", "drums"},
      {"/gone//Song (4 stems)//vocals.wav/", "vocals"},
      {"vocals.wav", "failed: stem not found"},
      {"/gone/Other (4 stems)/vocals.wav", "failed: stem not found"},
      {song + "/notes.txt", "failed: stem not found"},
      {song + "/corvessa.json", "failed: stem not found"},
      {(root / "outside" / "secret.wav").string(), "failed: stem not found"},
      {song + "/out.wav", "failed: stem not found"},
      {song + "/../../stems2/near.wav", "failed: stem not found"},
      {"/x/../../outside/secret.wav", "failed: stem not found"},
      {song + "/folder.wav", "failed: Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string answer;
    // Failures become text so that one column can hold both kinds of answer. An exception of
    // another type is not caught and fails the test.
    try {
      answer = read_as_text(c.path);
    } catch (const host::CommandError& error) {
      answer = std::string("failed: ") + error.what();
    }
    EXPECT_EQ(answer, c.answer);
  }
}

}  // namespace
