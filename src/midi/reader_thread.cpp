/*
 * Waits in poll on a thread of its own and calls `ready` on events, until the destructor writes to
 * an eventfd.
 */
#include "midi/reader_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "midi/short_slice.h"

namespace midi {

ReaderThread::ReaderThread(std::vector<pollfd> watched, std::function<void()> ready)
    : stop_fd_(::eventfd(0, EFD_CLOEXEC)) {
  if (stop_fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  // Must stay last, since the loop finds it with watched.back().
  watched.push_back({stop_fd_, POLLIN, 0});
  thread_ = std::thread([this, watched = std::move(watched), ready = std::move(ready)]() mutable {
    ask_short_slice();
    for (;;) {
      for (auto& entry : watched) entry.revents = 0;
      if (::poll(watched.data(), watched.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Tested before `ready`, so a stop request wins over waiting data.
      if (watched.back().revents != 0) return;
      ready();
    }
  });
}

ReaderThread::~ReaderThread() {
  // An eventfd takes writes of exactly eight bytes.
  const std::uint64_t one = 1;
  if (::write(stop_fd_, &one, sizeof one) < 0) {
    // The thread cannot be woken; leaving it running beats blocking in join for ever.
    thread_.detach();
  } else {
    thread_.join();
  }
  ::close(stop_fd_);
}

}  // namespace midi
