// A fresh folder per test for the file commands, and running a step without root's rights.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "host/command.h"
#include "host/platform.h"
#include "support/command_failure.h"

namespace files::testing_support {

namespace fs = std::filesystem;

class FileTree : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("files-test-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::permissions(root_, fs::perms::all);  // reachable by the unprivileged child
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::all, ignored);
    for (auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        fs::permissions(entry.path(), fs::perms::all, ignored);
      }
    }
    fs::remove_all(root_, ignored);
  }

  std::string at(const std::string& relative) const { return (root_ / relative).string(); }

  void write(const std::string& relative, const std::string& contents) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << contents;
  }

  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Names in the folder that start with the temporary-file prefix.
  static int temporaries_in(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("corvessa-", 0) == 0) ++count;
    }
    return count;
  }

  fs::path root_;
};

// Everything a child writes into the pipe's read end `fd` until it closes; closes `fd`.
inline std::string read_to_end(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// Runs `step` in a child that has dropped to an unprivileged account, so permission checks
// bite even when the tests run as root. Answers the step's text, or "failed: " and the
// message of the CommandError it threw.
inline std::string as_unprivileged(const std::function<std::string()>& step) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string answer;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      answer = "<could not drop rights>";
    } else {
      try {
        answer = step();
      } catch (const host::CommandError& error) {
        answer = std::string("failed: ") + error.what();
      }
    }
    const ssize_t ignored = ::write(pipe_ends[1], answer.data(), answer.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  const std::string answer = read_to_end(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return answer;
}

// Dialogs answer what the test set and record what they were asked.
class FakeDialogs : public host::Platform {
 public:
  std::optional<std::string> answer;
  std::string title;
  std::string suggested;
  host::FileFilter filter;
  std::filesystem::path start;

  std::optional<std::string> pick_folder(const std::string& t,
                                         const std::filesystem::path& from) override {
    title = t;
    start = from;
    return answer;
  }
  std::optional<std::string> pick_open_file(const host::FileFilter& f,
                                            const std::filesystem::path& from) override {
    filter = f;
    start = from;
    return answer;
  }
  std::vector<std::string> answers;  // of the dialog for several files
  std::vector<std::string> pick_open_files(const host::FileFilter& f,
                                           const std::filesystem::path& from) override {
    filter = f;
    start = from;
    return answers;
  }
  std::optional<std::string> pick_save_path(const std::string& s, const host::FileFilter& f,
                                            const std::filesystem::path& from) override {
    suggested = s;
    filter = f;
    start = from;
    return answer;
  }
  void reveal_in_file_manager(const std::filesystem::path&) override {}
  void open_with_default_handler(const std::string&) override {}
  void open_in_terminal(const std::filesystem::path&) override {}
  std::filesystem::path resource_folder() override { return {}; }
};

using host_test::failure_of;

}  // namespace files::testing_support
