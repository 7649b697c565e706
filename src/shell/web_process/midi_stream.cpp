// Gives the page's MIDI access `__sonavellMidiStream(handler)`: asks the host for the socket its
// MIDI news comes through, watches it on this process's main loop and calls `handler` once per
// wake-up with all the news that arrived, in order. No message waits for WebKit's own messages
// between the processes.
#include <glib-unix.h>
#include <sys/socket.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/news_record.h"
#include "midi/short_slice.h"
#include "shell/gobject.h"
#include "shell/midi_stream_names.h"
#include "shell/web_process/extension.h"

namespace {

using shell::Owned;
using Value = Owned<JSCValue>;

// One page's news: its handler and, once the host has answered, the socket it comes through.
struct Stream {
  Stream(JSCValue* h, guint64 p, guint64 s) : handler(Value::ref(h)), page(p), serial(s) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() {
    if (watch) g_source_remove(watch);
  }
  Value handler;
  guint64 page;
  guint64 serial;  // tells a late reply for a stream that was replaced from the current one
  files::Descriptor fd;
  guint watch = 0;
};

// The pages' streams, touched only on this process's main loop. A page has one stream at most;
// a new document or a new request replaces it.
struct Streams {
  std::map<guint64, std::unique_ptr<Stream>> by_page;
  guint64 last_serial = 0;
};

Streams& streams() {
  static Streams shared;
  return shared;
}

void call(JSCValue* handler, JSCValue* batch) {
  const Value result(jsc_value_function_call(handler, JSC_TYPE_VALUE, batch, G_TYPE_NONE));
  jsc_context_clear_exception(jsc_value_get_context(handler));
}

// Tells the page its news cannot come, in the shape of the host's own failure news.
void call_with_failure(JSCValue* handler, const std::string& reason) {
  JSCContext* context = jsc_value_get_context(handler);
  const Value news(jsc_value_new_object(context, nullptr, nullptr));
  const Value type(jsc_value_new_string(context, "error"));
  const std::string text = "MIDI cannot reach this page: " + reason;
  const Value message(jsc_value_new_string(context, text.c_str()));
  jsc_value_object_set_property(news.get(), "type", type.get());
  jsc_value_object_set_property(news.get(), "message", message.get());
  const Value batch(jsc_value_new_array(context, JSC_TYPE_VALUE, news.get(), G_TYPE_NONE));
  call(handler, batch.get());
}

// Every record waiting in `fd` as one JSON array; nothing once the host has closed its end.
std::optional<std::string> read_batch(int fd) {
  static std::vector<char> record(midi::NEWS_RECORD_LIMIT);
  std::string batch(1, '[');
  for (;;) {
    const ssize_t got = recv(fd, record.data(), record.size(), MSG_TRUNC);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got <= 0) return std::nullopt;
    if (static_cast<std::size_t>(got) > record.size()) continue;  // longer than any the host sends
    if (batch.size() > 1) batch += ',';
    batch.append(record.data(), static_cast<std::size_t>(got));
  }
  batch += ']';
  return batch;
}

gboolean readable(gint fd, GIOCondition, gpointer data) {
  auto* stream = static_cast<Stream*>(data);
  const std::optional<std::string> batch = read_batch(fd);
  if (!batch) {
    // The page is leaving (the host closes its end on a new load): what is left is moot.
    stream->watch = 0;
    streams().by_page.erase(stream->page);
    return G_SOURCE_REMOVE;
  }
  if (batch->size() <= 2) return G_SOURCE_CONTINUE;
  // Were the handler to replace this stream, nothing of it is touched after the call.
  const Value handler = Value::ref(stream->handler.get());
  const Value news(jsc_value_new_from_json(jsc_value_get_context(handler.get()), batch->c_str()));
  if (news) call(handler.get(), news.get());
  return G_SOURCE_CONTINUE;
}

struct Request {
  guint64 page;
  guint64 serial;
};

files::Descriptor socket_of(WebKitUserMessage* reply) {
  if (g_strcmp0(webkit_user_message_get_name(reply), shell::MIDI_STREAM_REQUEST) != 0) return {};
  return web_process::single_fd(reply);
}

std::string failure_of(WebKitUserMessage* reply, const shell::ErrorSlot& error) {
  if (error) return error.message();
  GVariant* parameters = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
    return g_variant_get_string(parameters, nullptr);
  return "the host did not answer";
}

void answered(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Request> request(static_cast<Request*>(data));
  shell::ErrorSlot error;
  const Owned<WebKitUserMessage> reply(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, error.out()));
  files::Descriptor fd = reply ? socket_of(reply.get()) : files::Descriptor();
  auto& by_page = streams().by_page;
  const auto found = by_page.find(request->page);
  if (found == by_page.end() || found->second->serial != request->serial) {
    return;  // the page moved on while the host answered; the socket closes unused
  }
  if (!fd.valid()) {
    const std::unique_ptr<Stream> failed = std::move(found->second);
    by_page.erase(found);
    call_with_failure(failed->handler.get(), failure_of(reply.get(), error));
    return;
  }
  Stream& stream = *found->second;
  g_unix_set_fd_nonblocking(fd.get(), TRUE, nullptr);
  stream.fd = std::move(fd);
  stream.watch = g_unix_fd_add_full(G_PRIORITY_HIGH, stream.fd.get(),
                                    static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                    readable, &stream, nullptr);
}

void request_stream(JSCValue* handler, gpointer page_id) {
  const guint64 id = GPOINTER_TO_SIZE(page_id);
  WebKitWebPage* page = webkit_web_extension_get_page(web_process::extension(), id);
  if (!page || !jsc_value_is_function(handler)) return;
  // This thread runs the page; with MIDI in use, the news should not wait behind busy threads.
  midi::ask_short_slice();
  Streams& shared = streams();
  const guint64 serial = ++shared.last_serial;
  shared.by_page[id] = std::make_unique<Stream>(handler, id, serial);
  // The reply hands the request back to `answered`, which comes exactly once.
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(shell::MIDI_STREAM_REQUEST, nullptr), nullptr, answered,
      std::make_unique<Request>(Request{id, serial}).release());
}

}  // namespace

// A new document drops the stream of the one before.
void web_process::define_midi_stream(JSCContext* context, WebKitWebPage* page) {
  const guint64 id = webkit_web_page_get_id(page);
  streams().by_page.erase(id);
  set_global(
      context, shell::MIDI_STREAM_FUNCTION,
      jsc_value_new_function(context, shell::MIDI_STREAM_FUNCTION, G_CALLBACK(request_stream),
                             GSIZE_TO_POINTER(id), nullptr, G_TYPE_NONE, 1, JSC_TYPE_VALUE));
}
