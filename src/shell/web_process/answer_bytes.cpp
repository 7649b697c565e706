// Gives the page API `__sonavellTakeBytes(ticket, resolve, reject, into)`,
// which takes the byte answer the host holds under `ticket` as one end of a socket and resolves
// with an ArrayBuffer read from it; or, given `into` (an array of typed arrays whose sizes add
// up to the answer's), reads the answer into those arrays in turn and resolves with `into`, so
// that a large answer in pieces lands where it belongs without a buffer for each piece. The
// custom-scheme response would carry the same bytes in small pieces, one message each; the socket
// carries them in large reads.
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "shell/answer_handoff_names.h"
#include "shell/gobject.h"
#include "shell/web_process/extension.h"

namespace {

using shell::Owned;
using Value = Owned<JSCValue>;

struct Pending {
  Value resolve;
  Value reject;
  Value into;
};

// Reads exactly `size` bytes from `fd` into `data`.
bool read_all(int fd, char* data, gsize size) {
  for (gsize done = 0; done < size;) {
    const ssize_t got = read(fd, data + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<gsize>(got);
  }
  return true;
}

// The typed arrays of `into`, when it is an array of them whose sizes add up to `size`.
bool targets_of(JSCValue* into, gsize size, std::vector<Value>& targets) {
  if (!jsc_value_is_array(into)) return false;
  const Value length(jsc_value_object_get_property(into, "length"));
  const auto count = static_cast<guint>(jsc_value_to_int32(length.get()));
  gsize total = 0;
  for (guint i = 0; i < count; ++i) {
    JSCValue* target = targets.emplace_back(jsc_value_object_get_property_at_index(into, i)).get();
    if (!jsc_value_is_typed_array(target)) return false;
    total += jsc_value_typed_array_get_size(target);
  }
  return total == size;
}

// Reads the answer into `into`'s typed arrays; false when they do not take it exactly.
bool read_into(JSCValue* into, int fd, gsize size) {
  std::vector<Value> targets;
  if (!targets_of(into, size, targets)) return false;
  for (const Value& target : targets) {
    if (!read_all(fd, static_cast<char*>(jsc_value_typed_array_get_data(target.get(), nullptr)),
                  jsc_value_typed_array_get_size(target.get())))
      return false;
  }
  return true;
}

void settle(JSCValue* callback, JSCValue* value) {
  const Value result(jsc_value_function_call(callback, JSC_TYPE_VALUE, value, G_TYPE_NONE));
}

void reject_with(const Pending& pending, const char* message) {
  const Value text(jsc_value_new_string(jsc_value_get_context(pending.reject.get()), message));
  settle(pending.reject.get(), text.get());
}

// A new ArrayBuffer with the `size` bytes that `fd` carries, or nothing when fewer come. The
// engine allocates the buffer itself (it refuses outside memory in the web process).
Value buffer_of(JSCContext* context, int fd, gsize size) {
  const Value constructor(jsc_context_get_value(context, "ArrayBuffer"));
  Value buffer(jsc_value_constructor_call(constructor.get(), G_TYPE_DOUBLE,
                                          static_cast<double>(size), G_TYPE_NONE));
  if (!buffer || !jsc_value_is_array_buffer(buffer.get())) {
    jsc_context_clear_exception(context);
    return {};
  }
  if (!read_all(fd, static_cast<char*>(jsc_value_array_buffer_get_data(buffer.get(), nullptr)),
                size))
    return {};
  return buffer;
}

void answered(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  shell::ErrorSlot error;
  const Owned<WebKitUserMessage> reply(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, error.out()));
  if (!reply) {
    reject_with(*pending, error ? error.message() : "The host did not answer");
    return;
  }
  GVariant* parameters = webkit_user_message_get_parameters(reply.get());
  const char* name = webkit_user_message_get_name(reply.get());
  if (g_strcmp0(name, shell::HANDOFF_BYTES) != 0 || !parameters ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT64)) {
    const char* message = parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)
                              ? g_variant_get_string(parameters, nullptr)
                              : "The host's answer was not bytes";
    reject_with(*pending, message);
    return;
  }
  const gsize size = g_variant_get_uint64(parameters);
  const files::Descriptor fd = web_process::single_fd(reply.get());
  if (jsc_value_is_undefined(pending->into.get())) {
    JSCContext* context = jsc_value_get_context(pending->resolve.get());
    const Value buffer = fd.valid() ? buffer_of(context, fd.get(), size) : Value();
    if (buffer) {
      settle(pending->resolve.get(), buffer.get());
    } else {
      reject_with(*pending, "The answer did not reach the page in full");
    }
  } else if (fd.valid() && read_into(pending->into.get(), fd.get(), size)) {
    settle(pending->resolve.get(), pending->into.get());
  } else {
    reject_with(*pending, "The answer did not fit where the page wanted it");
  }
}

void take(const char* ticket, JSCValue* resolve, JSCValue* reject, JSCValue* into,
          gpointer page_id) {
  auto pending =
      std::make_unique<Pending>(Pending{Value::ref(resolve), Value::ref(reject), Value::ref(into)});
  WebKitWebPage* page =
      webkit_web_extension_get_page(web_process::extension(), GPOINTER_TO_UINT(page_id));
  if (!page) {
    reject_with(*pending, "The page is gone");
    return;
  }
  WebKitUserMessage* message =
      webkit_user_message_new(shell::HANDOFF_TAKE, g_variant_new_string(ticket ? ticket : ""));
  // The reply hands `pending` back to `answered`, which comes exactly once.
  webkit_web_page_send_message_to_view(page, message, nullptr, answered, pending.release());
}

}  // namespace

void web_process::define_answer_bytes(JSCContext* context, WebKitWebPage* page) {
  set_global(
      context, shell::HANDOFF_FUNCTION,
      jsc_value_new_function(context, shell::HANDOFF_FUNCTION, G_CALLBACK(take),
                             GUINT_TO_POINTER(webkit_web_page_get_id(page)), nullptr, G_TYPE_NONE,
                             4, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
}
