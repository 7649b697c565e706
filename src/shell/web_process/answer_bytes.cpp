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
#include "shell/web_process/extension.h"

namespace {

struct Pending {
  JSCValue* resolve;
  JSCValue* reject;
  JSCValue* into;
  ~Pending() {
    g_object_unref(resolve);
    g_object_unref(reject);
    g_object_unref(into);
  }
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
bool targets_of(JSCValue* into, gsize size, std::vector<JSCValue*>& targets) {
  if (!jsc_value_is_array(into)) return false;
  JSCValue* length = jsc_value_object_get_property(into, "length");
  const auto count = static_cast<guint>(jsc_value_to_int32(length));
  g_object_unref(length);
  gsize total = 0;
  for (guint i = 0; i < count; ++i) {
    JSCValue* target = jsc_value_object_get_property_at_index(into, i);
    targets.push_back(target);
    if (!jsc_value_is_typed_array(target)) return false;
    total += jsc_value_typed_array_get_size(target);
  }
  return total == size;
}

// Reads the answer into `into`'s typed arrays; false when they do not take it exactly.
bool read_into(JSCValue* into, int fd, gsize size) {
  std::vector<JSCValue*> targets;
  bool read = targets_of(into, size, targets);
  for (JSCValue* target : targets) {
    if (read)
      read = read_all(fd, static_cast<char*>(jsc_value_typed_array_get_data(target, nullptr)),
                      jsc_value_typed_array_get_size(target));
    g_object_unref(target);
  }
  return read;
}

void settle(JSCValue* callback, JSCValue* value) {
  JSCValue* result = jsc_value_function_call(callback, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  if (result) g_object_unref(result);
}

void reject_with(const Pending& pending, const char* message) {
  JSCValue* text = jsc_value_new_string(jsc_value_get_context(pending.reject), message);
  settle(pending.reject, text);
  g_object_unref(text);
}

// A new ArrayBuffer with the `size` bytes that `fd` carries, or nothing when fewer come. The
// engine allocates the buffer itself (it refuses outside memory in the web process).
JSCValue* buffer_of(JSCContext* context, int fd, gsize size) {
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE,
                                                static_cast<double>(size), G_TYPE_NONE);
  g_object_unref(constructor);
  if (!buffer || !jsc_value_is_array_buffer(buffer)) {
    jsc_context_clear_exception(context);
    if (buffer) g_object_unref(buffer);
    return nullptr;
  }
  if (!read_all(fd, static_cast<char*>(jsc_value_array_buffer_get_data(buffer, nullptr)), size)) {
    g_object_unref(buffer);
    return nullptr;
  }
  return buffer;
}

void answered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!reply) {
    reject_with(*pending, error ? error->message : "The host did not answer");
    g_clear_error(&error);
    return;
  }
  GVariant* parameters = webkit_user_message_get_parameters(reply);
  const char* name = webkit_user_message_get_name(reply);
  if (g_strcmp0(name, shell::HANDOFF_BYTES) != 0 || !parameters ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE_UINT64)) {
    const char* message = parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)
                              ? g_variant_get_string(parameters, nullptr)
                              : "The host's answer was not bytes";
    reject_with(*pending, message);
    g_object_unref(reply);
    return;
  }
  const gsize size = g_variant_get_uint64(parameters);
  const int fd = web_process::single_fd(reply);
  if (jsc_value_is_undefined(pending->into)) {
    JSCContext* context = jsc_value_get_context(pending->resolve);
    JSCValue* buffer = fd >= 0 ? buffer_of(context, fd, size) : nullptr;
    if (buffer) {
      settle(pending->resolve, buffer);
      g_object_unref(buffer);
    } else {
      reject_with(*pending, "The answer did not reach the page in full");
    }
  } else if (fd >= 0 && read_into(pending->into, fd, size)) {
    settle(pending->resolve, pending->into);
  } else {
    reject_with(*pending, "The answer did not fit where the page wanted it");
  }
  if (fd >= 0) close(fd);
  g_object_unref(reply);
}

void take(const char* ticket, JSCValue* resolve, JSCValue* reject, JSCValue* into,
          gpointer page_id) {
  auto* pending = new Pending{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject)),
                              JSC_VALUE(g_object_ref(into))};
  WebKitWebPage* page =
      webkit_web_extension_get_page(web_process::extension(), GPOINTER_TO_UINT(page_id));
  if (!page) {
    reject_with(*pending, "The page is gone");
    delete pending;
    return;
  }
  WebKitUserMessage* message =
      webkit_user_message_new(shell::HANDOFF_TAKE, g_variant_new_string(ticket ? ticket : ""));
  webkit_web_page_send_message_to_view(page, message, nullptr, answered, pending);
}

}  // namespace

void web_process::define_answer_bytes(JSCContext* context, WebKitWebPage* page) {
  set_global(
      context, shell::HANDOFF_FUNCTION,
      jsc_value_new_function(context, shell::HANDOFF_FUNCTION, G_CALLBACK(take),
                             GUINT_TO_POINTER(webkit_web_page_get_id(page)), nullptr, G_TYPE_NONE,
                             4, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
}
