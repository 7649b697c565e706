// Ending the process mid-job removes the temporary files the host still owns.
#include "files/temporary_files.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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

// A child that holds `path` open until it is killed.
pid_t holding_open(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    const int held = ::open(path.c_str(), O_RDONLY);
    (void)!::write(ready[1], held >= 0 ? "y" : "n", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 'n';
  (void)!::read(ready[0], &answer, 1);
  ::close(ready[0]);
  return answer == 'y' ? child : -1;
}

TEST_F(TemporaryFiles, AWriteRemovesTheStaleTemporariesOfAKilledHostOnly) {
  const struct {
    const char* name;
    bool stale;
    bool removed;
  } cases[] = {
      {"corvessa-0123456789abcdef.tmp", true, true},
      {"corvessa-fedcba9876543210.tmp", false, false},  // perhaps another write going on
      {"corvessa-backup.tmp", true, false},             // a user's own file
      {"corvessa-0123456789abcdef", true, false},
      {"corvessa-0123456789abcdef.wav", true, false},  // the tool inputs' form, never written here
      {"corvessa-0123456789abcde.tmp", true, false},
      {"corvessa-0123456789ABCDEF.tmp", true, false},
      {"Corvessa-0123456789abcdef.tmp", true, false},
      {"song.tmp", true, false},
      {"sub/corvessa-0123456789abcdef.tmp", true, false},  // another folder
  };
  for (const auto& c : cases) {
    write(c.name, "left");
    if (c.stale) age(at(c.name));
  }
  const std::string folder = at("corvessa-1111111111111111.tmp");
  fs::create_directory(folder);
  age(folder);
  write("elsewhere.wav", "a song");
  age(at("elsewhere.wav"));
  const std::string linked = at("corvessa-2222222222222222.tmp");
  fs::create_symlink(at("elsewhere.wav"), linked);
  const std::string theirs = at("corvessa-3333333333333333.tmp");
  write("corvessa-3333333333333333.tmp", "another user's");
  age(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  // One another process holds open, for more than a day.
  const std::string held = at("corvessa-4444444444444444.tmp");
  write("corvessa-4444444444444444.tmp", "still read");
  age(held);
  const pid_t holder = holding_open(held);
  ASSERT_GT(holder, 0);
  // One this process is still writing, for more than a day.
  Temporary own = create_temporary(root_, "", ".tmp");
  age(own.path);

  write_atomically(at("project.corvessa"), host::Bytes{'{', '}'});
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(at(c.name)), !c.removed) << c.name;
  for (const std::string& kept :
       {folder, linked, at("elsewhere.wav"), theirs, held, own.path.string()})
    EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
  EXPECT_EQ(contents(at("project.corvessa")), "{}");
  remove_temporary(own.path);
}

TEST_F(TemporaryFiles, NamesAreOfTheFormTheCleanUpKnows) {
  Temporary made = create_temporary(root_, "take-", ".wav");
  const std::string name = made.path.filename().string();
  EXPECT_EQ(name.size(), std::string("corvessa-take-0123456789abcdef.wav").size()) << name;
  EXPECT_EQ(name.rfind("corvessa-take-", 0), 0u) << name;
  EXPECT_EQ(fs::status(made.path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  remove_temporary(made.path);
  EXPECT_FALSE(fs::exists(made.path));
}

}  // namespace
}  // namespace files
