// Ending the process mid-job removes the temporary files the host still owns.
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

}  // namespace
}  // namespace files
