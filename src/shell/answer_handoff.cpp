/*
 * Holds byte answers in a map by ticket and trades a ticket for the reading end of a socket and
 * the byte count. An entry leaves the map when it is taken, when its timer fires, when a new load
 * starts or when the handoff is destroyed, whichever comes first. The map has no lock, so it
 * belongs to the main thread; only the shared bytes go to the writer thread.
 */
#include "shell/answer_handoff.h"

#include <gio/gunixfdlist.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "files/descriptor.h"
#include "host/bridge.h"
#include "shell/answer_handoff_names.h"
#include "shell/gobject.h"

namespace shell {
namespace {

// Large socket buffers let the writer run ahead of the reader instead of in step with it.
constexpr int SOCKET_BUFFER = 8 << 20;

WebKitUserMessage* failure(const std::string& message) {
  return webkit_user_message_new("failed", g_variant_new_string(message.c_str()));
}

// Writes `bytes` into `fd` and closes it; a reader that goes away ends the writing.
void write_out(files::Descriptor fd, std::shared_ptr<const host::Bytes> bytes) {
  std::size_t sent = 0;
  while (sent < bytes->size()) {
    // One call may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished
    // reader into an error instead of a SIGPIPE that would end the program.
    const ssize_t got = ::send(fd.get(), bytes->data() + sent, bytes->size() - sent, MSG_NOSIGNAL);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    sent += static_cast<std::size_t>(got);
  }
}

}  // namespace

AnswerHandoff::~AnswerHandoff() { drop_all(); }

std::string AnswerHandoff::hold(host::Bytes bytes) {
  std::string ticket = host::random_key();
  struct Expiry {
    AnswerHandoff* handoff;
    std::string ticket;
  };
  // The timer owns its Expiry: GLib calls the last function when the source ends, whether it fired
  // or was removed.
  const guint expiry = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, ANSWER_KEEP_SECONDS,
      [](gpointer data) {
        const auto& [handoff, ticket] = *static_cast<Expiry*>(data);
        // Erased directly, not through drop, which would remove the source that is running now;
        // the return value ends it.
        handoff->held_.erase(ticket);
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Expiry>(Expiry{this, ticket}).release(),
      [](gpointer data) { delete static_cast<Expiry*>(data); });
  held_[ticket] = {std::make_shared<const host::Bytes>(std::move(bytes)), expiry};
  return ticket;
}

void AnswerHandoff::drop(const std::string& ticket) {
  const auto found = held_.find(ticket);
  if (found == held_.end()) return;
  g_source_remove(found->second.expiry);
  held_.erase(found);
}

void AnswerHandoff::drop_all() {
  for (const auto& [ticket, held] : held_) g_source_remove(held.expiry);
  held_.clear();
}

// The signals carry a plain pointer to this object, so it must outlive them.
void AnswerHandoff::serve(WebKitWebView* view) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_message), this);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_STARTED)
                       static_cast<AnswerHandoff*>(self)->drop_all();
                   }),
                   this);
}

gboolean AnswerHandoff::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  if (g_strcmp0(webkit_user_message_get_name(message), HANDOFF_TAKE) != 0) return FALSE;
  guarded("handing an answer over", [&] { static_cast<AnswerHandoff*>(self)->take(message); });
  return TRUE;
}

void AnswerHandoff::take(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // A missing parameter or one of another type is looked up as an empty string.
  const char* ticket = parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)
                           ? g_variant_get_string(parameters, nullptr)
                           : "";
  const auto found = held_.find(ticket);
  if (found == held_.end()) {
    webkit_user_message_send_reply(message, failure("No answer is held for this ticket"));
    return;
  }
  // Shares the bytes before drop erases the entry that holds them.
  const std::shared_ptr<const host::Bytes> bytes = found->second.bytes;
  // The ticket is spent here, even if the socket then fails; a second request for it gets the
  // failure reply.
  drop(ticket);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    webkit_user_message_send_reply(
        message, failure(std::string("The answer cannot be handed over: ") + std::strerror(errno)));
    return;
  }
  files::Descriptor writer_end(ends[0]);
  files::Descriptor page_end(ends[1]);
  ::setsockopt(writer_end.get(), SOL_SOCKET, SO_SNDBUF, &SOCKET_BUFFER, sizeof SOCKET_BUFFER);
  ::setsockopt(page_end.get(), SOL_SOCKET, SO_RCVBUF, &SOCKET_BUFFER, sizeof SOCKET_BUFFER);
  Owned<GUnixFDList> fds(g_unix_fd_list_new());
  ErrorSlot error;
  // The list keeps a copy of the page's end.
  const bool added = g_unix_fd_list_append(fds.get(), page_end.get(), error.out()) >= 0;
  // Left open here, this end would keep the writer from noticing that the reader has gone.
  page_end.reset();
  if (!added) {
    webkit_user_message_send_reply(message, failure(error.message()));
    return;
  }
  // Writing on the main thread could block it once the socket buffer is full. The thread has its
  // own share of the bytes, so it needs nothing from this object.
  std::thread(write_out, std::move(writer_end), bytes).detach();
  webkit_user_message_send_reply(
      message, webkit_user_message_new_with_fd_list(
                   HANDOFF_BYTES, g_variant_new_uint64(bytes->size()), fds.get()));
}

}  // namespace shell
