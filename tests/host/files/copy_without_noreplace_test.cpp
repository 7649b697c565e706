// Copying into a folder on a file system that knows no RENAME_NOREPLACE (NFS, many FUSE mounts):
// this test program's renameat2 answers EINVAL for that flag while a test asks it to, as such
// a file system would, and passes every other call on to the system's.
#include <dlfcn.h>

#include <atomic>

#include "files/saving.h"
#include "support/file_tree.h"

namespace {

std::atomic<bool> refuse_noreplace{false};
// When set, a file shows up at the target just before the refusal: another writer's.
std::atomic<bool> race_a_writer{false};

}  // namespace

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) noexcept {
  using Call = int (*)(int, const char*, int, const char*, unsigned int);
  static const auto system_call = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "renameat2"));
  if ((flags & RENAME_NOREPLACE) != 0 && refuse_noreplace) {
    if (race_a_writer) std::ofstream(to) << "theirs";
    errno = EINVAL;
    return -1;
  }
  return system_call(from_dir, from, to_dir, to, flags);
}

namespace files {
namespace {

using namespace testing_support;

class CopyWithoutNoReplace : public FileTree {
 protected:
  void SetUp() override {
    FileTree::SetUp();
    refuse_noreplace = true;
  }
  void TearDown() override {
    refuse_noreplace = false;
    race_a_writer = false;
    FileTree::TearDown();
  }
};

TEST_F(CopyWithoutNoReplace, LinksTheCopyInPlace) {
  write("from/Song.mp3", "song");
  write("to/Song.mp3", "other");
  EXPECT_EQ(copy_into(at("from/Song.mp3"), at("to")), "Song (2).mp3");
  EXPECT_EQ(contents(at("to/Song (2).mp3")), "song");
  EXPECT_EQ(fs::hard_link_count(at("to/Song (2).mp3")), 1u);
  EXPECT_EQ(temporaries_in(at("to")), 0);
}

TEST_F(CopyWithoutNoReplace, NeverReplacesAFileThatAppearedMeanwhile) {
  write("from/Song.mp3", "song");
  race_a_writer = true;
  EXPECT_EQ(failure_of([&] { copy_into(at("from/Song.mp3"), at("to")); }),
            "Could not copy Song.mp3: File exists");
  EXPECT_EQ(contents(at("to/Song.mp3")), "theirs");
  EXPECT_EQ(temporaries_in(at("to")), 0);
}

}  // namespace
}  // namespace files
