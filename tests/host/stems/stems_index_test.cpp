// The stems index file as the host writes it.
#include "stems/stems_index.h"

#include <sys/stat.h>

#include "support/addon_test_support.h"

namespace {

using addon_test::AddonTest;
using addon_test::read_text;
using addon_test::write_text;
namespace fs = std::filesystem;

using StemsIndex = AddonTest;

TEST_F(StemsIndex, IsReplacedWholeAsSortedTwoBlankJsonWithoutAFinalLineBreak) {
  // Text that does not parse counts as an empty index, so the first record replaces it and nothing
  // of it survives.
  write_text(stems::stems_index_path(), "{\"broken\": ");
  // The later key is recorded first, so the sorted order below cannot come from the order of the
  // calls. Stems keep the order given.
  stems::record_separation("b-4", "/m/B (4 stems)", {"vocals", "drums"}, "wav");
  stems::record_separation("a-2-mp3", "/m/A", {"vocals"}, "mp3");
  EXPECT_EQ(read_text(stems::stems_index_path()),
            "{\n"
            "  \"a-2-mp3\": {\n"
            "    \"ext\": \"mp3\",\n"
            "    \"folder\": \"/m/A\",\n"
            "    \"stems\": [\n"
            "      \"vocals\"\n"
            "    ]\n"
            "  },\n"
            "  \"b-4\": {\n"
            "    \"ext\": \"wav\",\n"
            "    \"folder\": \"/m/B (4 stems)\",\n"
            "    \"stems\": [\n"
            "      \"vocals\",\n"
            "      \"drums\"\n"
            "    ]\n"
            "  }\n"
            "}");
  struct stat info {};
  ASSERT_EQ(::stat(stems::stems_index_path().c_str(), &info), 0);
  // The mask drops the file type and keeps the permission bits: the owner may write, others may
  // only read.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  // Nothing but the index is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(addon_home()), {}), 1);
}

TEST_F(StemsIndex, AFailedWriteIsIgnoredAndLeavesNoTemporaryFile) {
  // A file can be neither written nor renamed over a folder, which makes the write fail.
  fs::create_directories(stems::stems_index_path());  // a folder where the file belongs
  EXPECT_NO_THROW(stems::record_separation("k-4", "/m/K", {"vocals"}, "wav"));
  EXPECT_TRUE(fs::is_directory(stems::stems_index_path()));
  EXPECT_EQ(stems::read_stems_index(), host::Json::object());
  // The one entry is the folder made above; a leftover temporary file would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(addon_home()), {}), 1);
}

}  // namespace
