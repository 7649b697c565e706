// Ending the process mid-job removes the temporary files the host still owns.
#include "files/temporary_files.h"

#include <sys/wait.h>
#include <unistd.h>

#include "addons/temp_input.h"
#include "files/atomic_write.h"
#include "main/end_process.h"
#include "support/file_tree.h"

namespace files {
namespace {

using namespace testing_support;

using TemporaryFiles = FileTree;

// A child holds a tool input and is half-way through a save when it ends the process.
TEST_F(TemporaryFiles, EndingTheProcessMidSaveLeavesNone) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    const addons::TempInput input = addons::TempInput::write("test-", host::Bytes(1000, 7));
    const std::string path = input.path().string();
    (void)!::write(report[1], path.data(), path.size());
    ::close(report[1]);
    write_atomically(
        at("song.wav"),
        [](int fd) {
          write_all(fd, host::Bytes(1000, 1));
          program::end_process(0);
        },
        0644);
    ::_exit(1);
  }
  ::close(report[1]);
  const std::string input_path = read_to_end(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_FALSE(input_path.empty());
  EXPECT_FALSE(fs::exists(input_path));
  EXPECT_EQ(temporaries_in(root_), 0);
  EXPECT_FALSE(fs::exists(at("song.wav")));
}

// Made a day and an hour ago.
void age(const fs::path& path) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(25));
}

TEST_F(TemporaryFiles, AWriteRemovesTheStaleTemporariesOfAKilledHostOnly) {
  const struct {
    const char* name;
    bool stale;
    bool removed;
  } cases[] = {
      {"corvessa-Ab3dE9.tmp", true, true},
      {"corvessa-Fresh1.tmp", false, false},  // perhaps another write going on
      {"corvessa-Ab3dE9", true, false},
      {"corvessa-backup.wav", true, false},  // the tool inputs' form, never written here
      {"corvessa-Ab3.tmp", true, false},
      {"corvessa-Ab3dE!.tmp", true, false},
      {"Corvessa-Ab3dE9.tmp", true, false},
      {"song.tmp", true, false},
      {"sub/corvessa-Ab3dE9.tmp", true, false},  // another folder
  };
  for (const auto& c : cases) {
    write(c.name, "left");
    if (c.stale) age(at(c.name));
  }
  fs::create_directory(at("corvessa-Folder.tmp"));
  age(at("corvessa-Folder.tmp"));
  write("elsewhere.wav", "a song");
  age(at("elsewhere.wav"));
  fs::create_symlink(at("elsewhere.wav"), at("corvessa-Linked.tmp"));
  write("corvessa-Theirs.tmp", "another user's");
  age(at("corvessa-Theirs.tmp"));
  ASSERT_EQ(::chown(at("corvessa-Theirs.tmp").c_str(), 65534, 65534), 0);
  // One this process is still writing, for more than a day.
  std::string own = at("corvessa-XXXXXX.tmp");
  const Descriptor still_open = create_temporary(own, 4);
  age(own);

  write_atomically(at("project.corvessa"), host::Bytes{'{', '}'});
  for (const auto& c : cases) EXPECT_EQ(fs::exists(at(c.name)), !c.removed) << c.name;
  for (const std::string& kept : {at("corvessa-Folder.tmp"), at("corvessa-Linked.tmp"),
                                  at("elsewhere.wav"), at("corvessa-Theirs.tmp"), own})
    EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
  EXPECT_EQ(contents(at("project.corvessa")), "{}");
  remove_temporary(own);
}

}  // namespace
}  // namespace files
