#include "addons/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A read end the host waits on with poll, so that a read never blocks.
void make_nonblocking(const Descriptor& fd) {
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) < 0)
    throw ToolStartError(system_text(errno));
}

using std::chrono::milliseconds;

// Without a process descriptor the end of the child is looked for this often.
constexpr milliseconds EXIT_CHECK_INTERVAL{100};
// poll takes its time-out as an int.
constexpr milliseconds LONGEST_POLL{60 * 60 * 1000};

constexpr std::size_t READ_PIECE_BYTES = 8192;
// After the tool has ended, the rest of its error output is read up to what a pipe holds at most
// by default, so that a process it left behind cannot keep the host reading.
constexpr std::size_t PIECES_AFTER_EXIT = (1 << 20) / READ_PIECE_BYTES;

}  // namespace

ToolProcess::ToolProcess(const ProcessCommand& command, ChildInput input, milliseconds stall_limit)
    : stall_limit_(stall_limit) {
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
  make_nonblocking(out_read);
  make_nonblocking(err_read);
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
  errors_ = std::move(err_read);
  // The system call itself: the C library's header for it lacks C linkage in this release.
  exit_watch_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  last_sign_of_life_ = std::chrono::steady_clock::now();
}

ToolProcess::~ToolProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    forget_child(pid_);
  }
}

// Waits until `wanted` can be read (never, when it is -1), the tool ends, or the stall limit is
// reached, reading a piece of the error output that comes meanwhile. Either output counts as a
// sign of life; once there has been none for the stall limit, the run is given up. True when
// `wanted` is ready.
bool ToolProcess::await(int wanted) {
  const auto silent = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() -
                                                               last_sign_of_life_);
  if (silent >= stall_limit_) throw ToolRunError(std::string(TOOL_STALLED));
  const milliseconds longest = exit_watch_.valid() ? LONGEST_POLL : EXIT_CHECK_INTERVAL;
  // Rounded up, so that a wait for the limit never wakes just before it.
  const auto wait = std::min(longest, stall_limit_ - silent) + milliseconds(1);
  pollfd watched[3] = {
      {wanted, POLLIN, 0}, {errors_.get(), POLLIN, 0}, {exit_watch_.get(), POLLIN, 0}};
  if (poll(watched, 3, static_cast<int>(wait.count())) < 0) return false;  // asked again
  if (watched[1].revents != 0) read_error_output();
  if (watched[2].revents != 0 || !exit_watch_.valid()) look_for_exit();
  return wanted >= 0 && watched[0].revents != 0;
}

// Reaps the child when it has ended. Throws ToolRunError when waiting for it fails.
void ToolProcess::look_for_exit() {
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid_, &status, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  if (waited == 0) return;
  const int wait_error = errno;
  forget_child(pid_);
  pid_ = -1;
  if (waited < 0) throw ToolRunError(system_text(wait_error));
  exit_status_ = status;
}

// Reads one piece of error output; false when there is none now or any more. A failed read
// gives up the error output (it then counts as empty) and closes the pipe, so that the tool fails
// to write instead of stalling.
bool ToolProcess::read_error_output() {
  if (!errors_.valid()) return false;
  char buffer[READ_PIECE_BYTES];
  const ssize_t got = ::read(errors_.get(), buffer, sizeof buffer);
  if (got > 0) {
    error_output_.append(std::string_view(buffer, static_cast<std::size_t>(got)));
    last_sign_of_life_ = std::chrono::steady_clock::now();
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (got < 0) error_output_failed_ = true;
  errors_.reset();
  return false;
}

// A piece of standard output; 0 at its end or after a failed read. Once the tool has ended, all
// it wrote is in the pipe, so the output ends with what is there: a process the tool left behind
// with the pipe open cannot keep the run going.
std::size_t ToolProcess::read_output(char* buffer, std::size_t size) {
  for (;;) {
    const bool ended = exit_status_.has_value();
    if (!ended && !await(output_.get())) continue;
    const ssize_t got = ::read(output_.get(), buffer, size);
    if (got > 0) {
      last_sign_of_life_ = std::chrono::steady_clock::now();
      return static_cast<std::size_t>(got);
    }
    if (got < 0 && (errno == EINTR || (errno == EAGAIN && !ended))) continue;
    return 0;
  }
}

void ToolProcess::read_lines(const std::function<void(std::string_view)>& on_line) {
  std::string line;  // the line so far
  const auto emit = [&] {
    std::string_view text(line);
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (!host::is_valid_utf8(text)) return false;
    on_line(text);
    line.clear();
    return true;
  };
  const auto take = [&](std::string_view piece) {
    if (line.size() + piece.size() > MAX_TOOL_LINE_BYTES)
      throw ToolRunError(std::string(TOOL_LINE_TOO_LONG));
    line.append(piece);
  };
  char buffer[READ_PIECE_BYTES];
  while (output_.valid()) {
    std::string_view piece(buffer, read_output(buffer, sizeof buffer));
    if (piece.empty()) break;
    // Only the new bytes are searched, so a long line costs no more than its length.
    for (std::size_t end; (end = piece.find('\n')) != std::string_view::npos;
         piece.remove_prefix(end + 1)) {
      take(piece.substr(0, end));
      if (!emit()) return;
    }
    take(piece);
  }
  if (!line.empty()) emit();
}

std::string ToolProcess::read_output_tail() {
  OutputTail output(KEPT_ERROR_OUTPUT_BYTES);
  char buffer[READ_PIECE_BYTES];
  while (output_.valid()) {
    const std::size_t got = read_output(buffer, sizeof buffer);
    if (got == 0) break;
    output.append(std::string_view(buffer, got));
  }
  return output.take();
}

ToolProcess::Exit ToolProcess::finish() {
  output_.reset();
  while (!exit_status_) await(-1);
  for (std::size_t pieces = 0; pieces < PIECES_AFTER_EXIT && read_error_output(); ++pieces) {
  }
  errors_.reset();
  std::string error_output = error_output_failed_ ? std::string() : error_output_.take();
  return {WIFEXITED(*exit_status_) && WEXITSTATUS(*exit_status_) == 0, std::move(error_output)};
}

}  // namespace addons
