/*
 * Answers each request on the page's scheme by its path: an embedded file at once, a bridge call
 * through several asynchronous steps. A PendingCall carries such a call from the header check
 * through the body reads to the bridge, with one owner at a time: it is released into each read
 * and taken back in the read's callback. The bridge's reply is posted to the main thread, and
 * files, replies and errors alike leave through finish.
 */
#include "shell/page_server.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "shell/answer_handoff_names.h"
#include "shell/app.h"
#include "shell/gobject.h"
#include "shell/main_thread.h"

// Generated with the embedded files; referencing it also keeps them in the program.
extern "C" GResource* sonavell_page_get_resource(void);

namespace shell {
namespace {

using OwnedBytes = std::unique_ptr<GBytes, decltype(&g_bytes_unref)>;

// The embedded file at `path`, or none.
std::optional<host::Bytes> lookup_embedded(const std::string& path) {
  OwnedBytes data(g_resource_lookup_data(sonavell_page_get_resource(), path.c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr),
                  g_bytes_unref);
  if (!data) return std::nullopt;
  gsize size = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(data.get(), &size));
  // Copied, because the resource's bytes are released on return.
  return host::Bytes(bytes, bytes + size);
}

constexpr std::string_view RESOURCE_PREFIX = "/page";

struct MimeEntry {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array<MimeEntry, 15> MIME_TYPES{{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"wasm", "application/wasm"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
    {"txt", "text/plain; charset=utf-8"},
    {"wav", "audio/wav"},
    {"mp3", "audio/mpeg"},
    {"map", "application/json"},
}};

host::Bytes to_bytes(std::string_view text) { return host::Bytes(text.begin(), text.end()); }

void finish(WebKitURISchemeRequest* request, host::BridgeReply reply) {
  // The stream may be read after this function returns, so the body moves to the heap, where the
  // GBytes deletes it with its last reference.
  auto body = std::make_unique<host::Bytes>(std::move(reply.body));
  const auto size = static_cast<gint64>(body->size());
  OwnedBytes bytes(g_bytes_new_with_free_func(
                       body->data(), body->size(),
                       [](gpointer p) { delete static_cast<host::Bytes*>(p); }, body.get()),
                   g_bytes_unref);
  body.release();  // the GBytes owns it now
  Owned<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  Owned<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), reply.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), reply.content_type.c_str());
  // The page's scripts read the type from the headers, so it goes there too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", reply.content_type.c_str());
  // The response takes ownership of the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_file(WebKitURISchemeRequest* request, std::string path) {
  if (path.empty() || path == "/") path = "/index.html";
  auto data = lookup_embedded(std::string(RESOURCE_PREFIX) + path);
  if (!data) {
    finish(request, {404, "text/plain; charset=utf-8", to_bytes("Not found: " + path)});
    return;
  }
  finish(request, {200, std::string(mime_type_of(path)), std::move(*data)});
}

std::optional<std::string> origin_of(const char* uri) {
  if (uri == nullptr) return std::nullopt;
  const std::string_view text(uri);
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const auto path_start = text.find('/', scheme_end + 3);
  return std::string(text.substr(0, path_start));
}

// Owns neither object. The scheme registration keeps one Routes, and each PendingCall has a copy.
struct Routes {
  const host::Bridge* bridge;
  AnswerHandoff* handoff;
};

// A byte answer goes to the handoff and the response carries its ticket; the rest as they are.
void finish_call(WebKitURISchemeRequest* request, host::BridgeReply reply, AnswerHandoff& handoff) {
  if (reply.status != 200 || reply.content_type != "application/octet-stream") {
    return finish(request, std::move(reply));
  }
  // The page script is given this same content type as its "ticketType" setting, which is how a
  // ticket can be told from an ordinary answer.
  finish(request, {200, HANDOFF_TICKET_TYPE, to_bytes(handoff.hold(std::move(reply.body)))});
}

// Reads the whole body straight into the request, then hands it to the bridge; the reply
// finishes it on the main thread, wherever the command answered. Only a request that the bridge
// admits has its body read, and never more of it than a command takes.
struct PendingCall {
  Owned<WebKitURISchemeRequest> request;
  host::BridgeRequest call;
  Owned<GInputStream> body;
  // How many bytes of call.body hold data. While reading, the size of call.body is the room
  // available, and only the end of the stream cuts it to the real length.
  std::size_t filled = 0;
  Routes routes;
};

void dispatch_call(std::unique_ptr<PendingCall> pending) {
  // Exactly one reply comes; it carries the one reference to the request back to the main thread.
  WebKitURISchemeRequest* request =
      static_cast<WebKitURISchemeRequest*>(g_object_ref(pending->request.get()));
  // Taken out now because `pending` ends with this function, possibly before the reply comes.
  AnswerHandoff* handoff = pending->routes.handoff;
  pending->routes.bridge->serve(std::move(pending->call),
                                [request, handoff](host::BridgeReply reply) {
                                  post([request, handoff, reply = std::move(reply)]() mutable {
                                    finish_call(request, std::move(reply), *handoff);
                                    g_object_unref(request);
                                  });
                                });
}

void read_body(std::unique_ptr<PendingCall> pending);

void body_read(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back what read_body released, so each return below frees the call unless it is moved on.
  std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
  guarded("reading a command body", [&] {
    ErrorSlot error;
    gsize got = 0;
    g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &got, error.out());
    if (error) {
      finish(pending->request.get(), {400, "text/plain; charset=utf-8", to_bytes(error.message())});
      return;
    }
    host::Bytes& body = pending->call.body;
    pending->filled += got;
    // A full read stops short only at the end of the stream. With 10 bytes announced the buffer
    // has 11: reading 10 leaves one free, so the body is complete and is cut to 10. Reading all 11
    // means that there may be more.
    if (pending->filled < body.size()) {  // the end of the stream
      body.resize(pending->filled);
      // The stream is finished with, so it is let go before the command runs.
      pending->body = Owned<GInputStream>();
      return dispatch_call(std::move(pending));
    }
    // The buffer is full here, so a size above the limit means that the body itself is above it.
    // Growth stops at one byte over the limit, which lets a body of exactly the limit still end
    // short and pass. A full buffer of 11 grows to 65558.
    if (body.size() > host::MAX_BODY_BYTES)
      return finish(pending->request.get(), host::body_too_large());
    // Longer than the page announced.
    body.resize(std::min(body.size() * 2 + 65536, host::MAX_BODY_BYTES + 1));
    read_body(std::move(pending));
  });
}

// Expects free room after `filled`. The read writes straight into the vector, so call.body must
// not be resized or moved until body_read runs.
void read_body(std::unique_ptr<PendingCall> pending) {
  // These values are read out first because release() empties `pending` among the arguments of the
  // call below, in no fixed order.
  GInputStream* body = pending->body.get();
  std::uint8_t* free_space = pending->call.body.data() + pending->filled;
  const std::size_t free_size = pending->call.body.size() - pending->filled;
  g_input_stream_read_all_async(body, free_space, free_size, G_PRIORITY_DEFAULT, nullptr, body_read,
                                pending.release());
}

void serve_bridge(WebKitURISchemeRequest* request, const Routes& routes) {
  auto pending = std::make_unique<PendingCall>();
  // A reference of its own keeps the request alive across the asynchronous reads.
  pending->request = Owned<WebKitURISchemeRequest>::ref(request);
  pending->routes = routes;
  host::BridgeRequest& call = pending->call;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  call.method = method ? method : "";
  call.path = webkit_uri_scheme_request_get_path(request);
  // The sender comes from the address the view shows, not from a header of the request.
  call.sender = origin_of(webkit_web_view_get_uri(webkit_uri_scheme_request_get_web_view(request)));
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    // When a name comes twice, the later value replaces the earlier one.
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer out) {
          (*static_cast<host::Headers*>(out))[name] = value;
        },
        &call.headers);
  }
  if (auto refusal = routes.bridge->refusal_before_body(call))
    return finish(request, std::move(*refusal));
  // The getter hands over its reference, so Owned takes it without adding one. A request without a
  // body gives null and goes to the bridge with call.body empty.
  pending->body = Owned<GInputStream>(webkit_uri_scheme_request_get_http_body(request));
  if (!pending->body) return dispatch_call(std::move(pending));
  // The body goes into one buffer of the announced size; one byte more shows where the stream
  // ends.
  try {
    // Without an announced length the buffer starts at one byte and body_read enlarges it. A
    // length too big to allocate throws and is answered as too large.
    call.body.resize(host::announced_body_length(call.headers).value_or(0) + 1);
  } catch (const std::exception&) {
    return finish(request, host::body_too_large());
  }
  read_body(std::move(pending));
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  guarded("serving the page", [&] {
    const std::string path = webkit_uri_scheme_request_get_path(request);
    // A prefix test: rfind from position 0 can match only at the start.
    if (path.rfind(host::BRIDGE_PATH, 0) == 0) {
      serve_bridge(request, *static_cast<const Routes*>(data));
    } else {
      serve_file(request, path);
    }
  });
}

}  // namespace

// Only the last extension counts, and its case matters: "/app.min.js" is looked up as "js", while
// "/a.PNG" matches nothing. In "/v1.2/readme" a slash follows the last dot, so the file has no
// extension. Both get the general byte type.
std::string_view mime_type_of(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot != std::string_view::npos && path.find('/', dot) == std::string_view::npos) {
    const std::string_view extension = path.substr(dot + 1);
    for (const MimeEntry& entry : MIME_TYPES)
      if (entry.extension == extension) return entry.type;
  }
  return "application/octet-stream";
}

void serve_page(WebKitWebContext* context, const host::Bridge& bridge, AnswerHandoff& handoff) {
  // The registration owns the Routes and deletes it through the callback.
  webkit_web_context_register_uri_scheme(
      context, PAGE_SCHEME, on_request, new Routes{&bridge, &handoff},
      [](gpointer routes) { delete static_cast<Routes*>(routes); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure keeps the scheme's content from counting as mixed content; CORS-enabled allows
  // cross-origin requests to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, PAGE_SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, PAGE_SCHEME);
}

std::optional<host::Bytes> embedded_file(const std::string& path) { return lookup_embedded(path); }

}  // namespace shell
