#include "addons/tool_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "files/descriptor.h"
#include "host/utf8.h"

namespace addons {
namespace {

std::string system_text(int error) { return std::strerror(error); }

// Children still running, killed when the host exits normally; a host that dies otherwise takes
// them along through the parent-death signal.
std::mutex live_children_lock;
std::set<pid_t>& live_children() {
  static std::set<pid_t> children;
  return children;
}

void kill_live_children() {
  std::unique_lock lock(live_children_lock, std::try_to_lock);
  if (!lock.owns_lock()) return;
  for (const pid_t pid : live_children()) kill(pid, SIGKILL);
}

void track_child(pid_t pid) {
  static std::once_flag registered;
  // The set exists before the hook is registered, so the hook runs before the set is destroyed.
  std::call_once(registered, [] {
    live_children();
    std::atexit(kill_live_children);
  });
  std::lock_guard lock(live_children_lock);
  live_children().insert(pid);
}

void forget_child(pid_t pid) {
  std::lock_guard lock(live_children_lock);
  live_children().erase(pid);
}

using files::Descriptor;

void make_pipe(Descriptor& read_end, Descriptor& write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw ToolStartError(system_text(errno));
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
}

// In the child, between fork and exec: only async-signal-safe calls.
void place_fd(int fd, int target) {
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
  } else {
    dup2(fd, target);
  }
}

[[noreturn]] void exec_child(const char* program, char* const* argv, pid_t parent, int out_fd,
                             int err_fd, int in_fd, int status_fd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  signal(SIGPIPE, SIG_DFL);
  if (in_fd >= 0) place_fd(in_fd, STDIN_FILENO);
  place_fd(out_fd, STDOUT_FILENO);
  place_fd(err_fd, STDERR_FILENO);
  execv(program, argv);
  const int error = errno;
  ssize_t ignored = write(status_fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

bool read_fully(int fd, std::string& into) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

}  // namespace

ToolProcess::ToolProcess(const ProcessCommand& command, ChildInput input) {
  const std::string program = command.program.string();
  std::vector<std::string> strings;
  strings.reserve(command.arguments.size() + 1);
  strings.push_back(program);
  strings.insert(strings.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv;
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  Descriptor out_read, out_write, err_read, err_write, in_read, in_write, status_read, status_write;
  make_pipe(out_read, out_write);
  make_pipe(err_read, err_write);
  make_pipe(status_read, status_write);
  if (input == ChildInput::empty) {
    make_pipe(in_read, in_write);
    in_write.reset();
  }

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw ToolStartError(system_text(errno));
  if (pid == 0)
    exec_child(program.c_str(), argv.data(), parent, out_write.get(), err_write.get(),
               in_read.get(), status_write.get());

  out_write.reset();
  err_write.reset();
  in_read.reset();
  status_write.reset();
  int child_error = 0;
  ssize_t got;
  do {
    got = ::read(status_read.get(), &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw ToolStartError(system_text(child_error));
  }

  pid_ = pid;
  track_child(pid);
  output_ = std::move(out_read);
  try {
    error_reader_ = std::thread([this, error_end = std::move(err_read)] {
      if (!read_fully(error_end.get(), error_output_)) error_reader_failed_ = true;
    });
  } catch (const std::system_error&) {
    // Without a reader nobody could drain the pipe: closing it lets the tool fail to write
    // instead of stalling, and its error output counts as empty.
    error_reader_failed_ = true;
  }
}

ToolProcess::~ToolProcess() {
  if (pid_ > 0) {
    close_output();
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    forget_child(pid_);
  }
  if (error_reader_.joinable()) error_reader_.join();
}

void ToolProcess::close_output() { output_.reset(); }

void ToolProcess::read_lines(const std::function<void(std::string_view)>& on_line) {
  std::string pending;
  char buffer[8192];
  const auto emit = [&](std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!host::is_valid_utf8(line)) return false;
    on_line(line);
    return true;
  };
  while (output_.valid()) {
    const ssize_t got = ::read(output_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!emit(std::string_view(pending).substr(start, end - start))) return;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) emit(pending);
}

std::string ToolProcess::read_all_output() {
  std::string output;
  if (output_.valid()) read_fully(output_.get(), output);
  return output;
}

std::string ToolProcess::take_error_output() {
  if (error_reader_.joinable()) error_reader_.join();
  if (error_reader_failed_) return {};
  return std::move(error_output_);
}

ToolProcess::Exit ToolProcess::finish() {
  close_output();
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  const int wait_error = errno;
  forget_child(pid_);
  pid_ = -1;
  std::string error_output = take_error_output();
  if (waited < 0) throw ToolWaitError(system_text(wait_error));
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, std::move(error_output)};
}

}  // namespace addons
