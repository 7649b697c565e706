/*
 * Sends news records over a local socket pair, dropping a record rather than waiting. One lock
 * guards end_, so attaching, closing and sending cannot overlap.
 */
#include "midi/news_socket.h"

#include <sys/socket.h>

#include <cerrno>
#include <system_error>

namespace midi {
namespace {

// Room for a few thousand records while the page's side is busy (the system may grant less).
constexpr int SOCKET_BUFFER = 4 << 20;

}  // namespace

std::pair<files::Descriptor, files::Descriptor> NewsSocket::pair() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
    throw std::system_error(errno, std::generic_category(), "socketpair");
  }
  ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &SOCKET_BUFFER, sizeof SOCKET_BUFFER);
  ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &SOCKET_BUFFER, sizeof SOCKET_BUFFER);
  return {files::Descriptor(ends[0]), files::Descriptor(ends[1])};
}

void NewsSocket::attach(files::Descriptor end) {
  const std::lock_guard hold(lock_);
  end_ = std::move(end);
}

// An empty descriptor makes end_ invalid, so send answers false until the next attach.
void NewsSocket::close() { attach(files::Descriptor()); }

bool NewsSocket::send(std::string_view record) {
  if (record.size() > NEWS_RECORD_LIMIT) return false;
  const std::lock_guard hold(lock_);
  while (end_.valid()) {
    // MSG_NOSIGNAL turns the signal for a closed peer into EPIPE, handled below.
    if (::send(end_.get(), record.data(), record.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
      return true;
    }
    if (errno == EINTR) continue;
    // A full socket gives EAGAIN, which loses this record but keeps the socket open.
    if (errno == EPIPE || errno == ECONNRESET) end_.reset();
    break;
  }
  return false;
}

}  // namespace midi
